/*
 * Sends documents and web addresses to a ShellOpener as URLs; web addresses must first pass
 * webAddressUrl, which gives an empty URL for those it refuses.
 */
#include "common/widgets/shellopener.h"

#include <QDesktopServices>

namespace tavrel::widgets {

bool QtShellOpener::open(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

bool openDocument(ShellOpener &opener, const QString &path)
{
    return opener.open(QUrl::fromLocalFile(path));
}

QUrl webAddressUrl(const QString &address)
{
    // Strict mode refuses a malformed address instead of mending it. "example.com" without a
    // scheme has no host and is refused too.
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QUrl();
    return url;
}

bool openWebAddress(ShellOpener &opener, const QString &address)
{
    const QUrl url = webAddressUrl(address);
    return url.isValid() && opener.open(url);
}

} // namespace tavrel::widgets
