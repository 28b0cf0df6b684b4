/*
 * Decides whether a local path could run code, and gates opening on a warning box whose default
 * answer is No. isRunnableFile checks the suffix list (after trimming trailing dots and spaces),
 * then the suffix of a symbolic link's target, then the executable bit. openMediaWithConfirmation
 * asks only about runnable files. openUrlWithConfirmation sends local-file URLs there, passes http
 * and https straight through, and asks about any other scheme. The opening itself goes through
 * DialogSeam::openUrl, whose result becomes Opened or Failed.
 */
#include "mediaopener.h"

#include "ui/dialogseam.h"
#include "ui/messagebox.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QSet>
#include <QUrl>

namespace {

// Suffixes the usual desktops run, install or follow rather than show.
const QSet<QString> &runnableSuffixes()
{
    static const QSet<QString> suffixes{
        // Windows programs, installers, shortcuts and script hosts
        QStringLiteral("exe"), QStringLiteral("com"), QStringLiteral("bat"), QStringLiteral("cmd"),
        QStringLiteral("pif"), QStringLiteral("scr"), QStringLiteral("cpl"), QStringLiteral("msi"),
        QStringLiteral("msp"), QStringLiteral("lnk"), QStringLiteral("url"), QStringLiteral("hta"),
        QStringLiteral("reg"), QStringLiteral("vbs"), QStringLiteral("vbe"), QStringLiteral("js"),
        QStringLiteral("jse"), QStringLiteral("wsf"), QStringLiteral("wsh"), QStringLiteral("ps1"),
        QStringLiteral("psm1"), QStringLiteral("psd1"),
        // cross-platform interpreters
        QStringLiteral("jar"), QStringLiteral("py"), QStringLiteral("pyw"),
        // Unix and macOS
        QStringLiteral("sh"), QStringLiteral("bash"), QStringLiteral("desktop"),
        QStringLiteral("run"), QStringLiteral("appimage"), QStringLiteral("app"),
        QStringLiteral("command"), QStringLiteral("pkg"),
    };
    return suffixes;
}

bool hasRunnableSuffix(const QString &fileName)
{
    // Windows drops trailing dots and spaces: "setup.exe. " runs setup.exe.
    QString name = QFileInfo(fileName).fileName();
    while (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    // The suffix is lower-cased, so "Setup.EXE" matches. A name without a dot has an empty suffix,
    // which is not in the set.
    return runnableSuffixes().contains(QFileInfo(name).suffix().toLower());
}

bool confirm(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::Warning, QObject::tr("Confirmer l’ouverture"), text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    showTextsAsWritten(box);
    // No is the default, so pressing Enter declines the opening.
    box.setDefaultButton(QMessageBox::No);
    return DialogSeam::exec(&box) == QMessageBox::Yes;
}

MediaOpenResult hand(const QUrl &url)
{
    return DialogSeam::openUrl(url) ? MediaOpenResult::Opened : MediaOpenResult::Failed;
}

} // namespace

bool isRunnableFile(const QString &path)
{
    if (hasRunnableSuffix(path))
        return true;
    const QFileInfo info(path);
    // A harmless name may be a link to a program.
    if (info.isSymLink() && hasRunnableSuffix(info.symLinkTarget()))
        return true;
    // The executable bit counts only for an existing regular file; a directory with that bit does
    // not make the path runnable.
    return info.isFile() && info.isExecutable();
}

MediaOpenResult openMediaWithConfirmation(const QString &path, QWidget *parent)
{
    // Thanks to the short-circuit, the box appears only for a runnable file; any other file is
    // opened at once.
    if (isRunnableFile(path)
        && !confirm(parent, QObject::tr("Ce média est un programme, un script ou un raccourci :\n"
                                        "%1\n\nL’ouvrir avec l’application par défaut peut "
                                        "exécuter du code sur cet ordinateur. L’ouvrir quand même ?")
                                .arg(path)))
        return MediaOpenResult::Refused;
    return hand(QUrl::fromLocalFile(path));
}

MediaOpenResult openUrlWithConfirmation(const QUrl &url, QWidget *parent)
{
    if (url.isLocalFile())
        return openMediaWithConfirmation(url.toLocalFile(), parent);
    // The scheme is lower-cased, so "HTTPS" links open without a question too.
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")
        && !confirm(parent, QObject::tr("Ce lien sera confié au programme associé au protocole "
                                        "« %1 » :\n%2\n\nL’ouvrir quand même ?")
                                .arg(scheme, url.toDisplayString())))
        return MediaOpenResult::Refused;
    return hand(url);
}
