#pragma once
// An error as the programs report it: a number and a description, raised where a fault is found
// and caught by the procedure that owns the error report ("[n] description (Module: name)").

#include <QString>

#include <exception>

namespace tavrel {

class Error : public std::exception {
public:
    Error(int number, QString description);

    int number() const { return m_number; }
    const QString &description() const { return m_description; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    int m_number;
    QString m_description;
    QByteArray m_what;
};

} // namespace tavrel
