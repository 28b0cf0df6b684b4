#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

// While alive, the process's local time follows `zone`, a TZ value: a POSIX rule such as
// "CET-1CEST,M3.5.0,M10.5.0/3" (Paris) needs no time-zone database on the machine. The test
// environment pins TZ=UTC; this lets a test see what a change of zone would change.
class ScopedTimeZone
{
public:
    explicit ScopedTimeZone(const char *zone)
        : had_(qEnvironmentVariableIsSet("TZ")), previous_(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        reread();
    }
    ~ScopedTimeZone()
    {
        if (had_)
            qputenv("TZ", previous_);
        else
            qunsetenv("TZ");
        reread();
    }
    ScopedTimeZone(const ScopedTimeZone &) = delete;
    ScopedTimeZone &operator=(const ScopedTimeZone &) = delete;

    // Paris: one hour ahead of UTC in winter, two in summer.
    static constexpr const char *kParis = "CET-1CEST,M3.5.0,M10.5.0/3";

private:
    static void reread()
    {
#ifdef Q_OS_WIN
        _tzset();
#else
        tzset();
#endif
    }

    bool had_;
    QByteArray previous_;
};
