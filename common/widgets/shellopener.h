#pragma once
// Opening a document or a web address with the desktop's handler (xdg-open), as the programs
// open their help, documents and the maker's web page. The result only says whether a handler
// was started; callers that ignore it show nothing when a document is missing.

#include <QString>
#include <QUrl>

namespace tavrel::widgets {

class ShellOpener {
public:
    virtual ~ShellOpener() = default;
    virtual bool open(const QUrl &url) = 0;
};

// QDesktopServices::openUrl: no shell, no command line.
class QtShellOpener final : public ShellOpener {
public:
    bool open(const QUrl &url) override;
};

// A local file, handed over as a file URL (never as text a handler could read as options).
bool openDocument(ShellOpener &opener, const QString &path);

// A web address from the settings: only an http or https URL is opened; anything else (a
// local path, another scheme) is refused and gives false.
bool openWebAddress(ShellOpener &opener, const QString &address);
// The URL openWebAddress would open; invalid when it refuses the address.
QUrl webAddressUrl(const QString &address);

} // namespace tavrel::widgets
