#pragma once
// Where a program finds its files.

#include <QString>

namespace tavrel {

// Full path of the running executable (/proc/self/exe).
QString executablePath();

// The program folder: TAVREL_HOME when set and not empty, else the folder of the running
// executable. Absolute, without a trailing "/".
QString appPath();

} // namespace tavrel
