/*
 * Drives the timeline bar through its child widgets, found by object name, and checks the signals
 * it emits and their order. The bar holds a period in its start and end fields and a slider
 * counted in whole minutes from the start. It also has an instant field showing start plus the
 * slider's minutes, and a play button whose timer moves the slider one step per tick at the
 * interval the speed combo chooses. Announcements records each range, instant and playback signal
 * as one letter, so a test compares the sequence as a string such as "iri". Bar bundles the widget
 * with its parts and sets a period without crossing its fields.
 */
#include "common/testregistry.h"

#include "analysis/timelinewidget.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <climits>

namespace {

// Parses an ISO 8601 date-time such as "2024-03-01T08:00:20". No offset is given, so Qt reads it
// as local time.
QDateTime at(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// Every announcement of the bar, in the order it was made.
struct Announcements
{
    // One recorded signal. For 'r', a and b are the period start and end; for 'i', a is the
    // instant; for 'p', only playing is set.
    struct Event
    {
        char kind; // 'r' range, 'i' instant, 'p' playback
        QDateTime a, b;
        bool playing = false;
    };
    QList<Event> events;

    // The widget is the context of each connection and everything runs in one thread, so each
    // signal is appended as it is emitted, keeping the order of nested emissions.
    explicit Announcements(TimelineWidget *w)
    {
        QObject::connect(w, &TimelineWidget::rangeChanged, w,
                         [this](const QDateTime &s, const QDateTime &e) { events.append({'r', s, e}); });
        QObject::connect(w, &TimelineWidget::instantChanged, w,
                         [this](const QDateTime &t) { events.append({'i', t, {}}); });
        QObject::connect(w, &TimelineWidget::playbackStateChanged, w,
                         [this](bool p) { events.append({'p', {}, {}, p}); });
    }
    // The kinds in order, e.g. "iri" for instant, range, instant.
    QString kinds() const
    {
        QString s;
        for (const Event &e : events)
            s += QLatin1Char(e.kind);
        return s;
    }
    QList<QDateTime> instants() const
    {
        QList<QDateTime> out;
        for (const Event &e : events)
            if (e.kind == 'i')
                out << e.a;
        return out;
    }
};

// The bar with its parts, on a known period.
struct Bar
{
    TimelineWidget w;
    // Members are initialised in declaration order, so w exists before these lookups. A name not
    // found gives nullptr, which initialState checks.
    QDateTimeEdit *start = w.findChild<QDateTimeEdit *>(QStringLiteral("startEdit"));
    QDateTimeEdit *end = w.findChild<QDateTimeEdit *>(QStringLiteral("endEdit"));
    QDateTimeEdit *instant = w.findChild<QDateTimeEdit *>(QStringLiteral("instantEdit"));
    QSlider *slider = w.findChild<QSlider *>(QStringLiteral("progressSlider"));
    QPushButton *play = w.findChild<QPushButton *>(QStringLiteral("playButton"));
    QPushButton *clear = w.findChild<QPushButton *>(QStringLiteral("clearButton"));
    QComboBox *speed = w.findChild<QComboBox *>(QStringLiteral("speedCombo"));
    QTimer *timer = w.findChild<QTimer *>(QStringLiteral("playTimer"));

    // If the fields cross (start after end), the bar collapses the period onto the edited value,
    // as crossingFieldsEmptiesThePeriod shows. So which field goes first depends on the new start
    // compared with the current end.
    void setPeriod(const QDateTime &s, const QDateTime &e)
    {
        // Set in the order that never crosses the two fields.
        if (s <= end->dateTime()) {
            start->setDateTime(s);
            end->setDateTime(e);
        } else {
            end->setDateTime(e);
            start->setDateTime(s);
        }
    }
    // The play button shows "⏸" while playing and "▶" when stopped, so its text is the playing
    // state.
    bool isPlaying() const { return play->text() == QStringLiteral("⏸"); }
    // Stopped means the play glyph, an editable instant field and a timer that is not running.
    void checkStopped() const
    {
        QCOMPARE(play->text(), QStringLiteral("▶"));
        QVERIFY(instant->isEnabled());
        QVERIFY(!timer->isActive());
    }
};

} // namespace

class TestTimelineWidget : public QObject
{
    Q_OBJECT

private slots:
    void initialState()
    {
        const QDateTime before = QDateTime::currentDateTime();
        Bar bar;
        QVERIFY(bar.start && bar.end && bar.instant && bar.slider && bar.play && bar.clear
                && bar.speed && bar.timer);

        // One month either side of "now".
        const QDateTime after = QDateTime::currentDateTime();
        // One second of slack on each side, since "now" moves between the reading before and the
        // reading after building the bar.
        QVERIFY(bar.start->dateTime() >= before.addMonths(-1).addSecs(-1));
        QVERIFY(bar.start->dateTime() <= after.addMonths(-1).addSecs(1));
        QVERIFY(bar.end->dateTime() >= before.addMonths(1).addSecs(-1));
        QVERIFY(bar.end->dateTime() <= after.addMonths(1).addSecs(1));
        QCOMPARE(bar.instant->dateTime(), bar.start->dateTime());
        QCOMPARE(bar.start->displayFormat(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        QVERIFY(bar.start->calendarPopup() && bar.instant->calendarPopup());

        QCOMPARE(bar.slider->value(), 0);
        // The slider maximum is the period in whole minutes: seconds divided by 60, truncated.
        QCOMPARE(bar.slider->maximum(), int(bar.start->dateTime().secsTo(bar.end->dateTime()) / 60));

        bar.checkStopped();
        QCOMPARE(bar.clear->text(), QStringLiteral("∞"));
        QCOMPARE(bar.clear->toolTip(), QStringLiteral("Désactiver le filtre temporel"));
        QVERIFY(!bar.timer->isActive());
        QCOMPARE(bar.timer->interval(), 250);

        // The speed labels and their tick intervals in milliseconds. The item data holds the
        // interval, and the default index 2 (1×, 250 ms) matches the timer's interval.
        const QStringList texts = {"0.25×", "0.5×", "1×", "2×", "4×", "10×", "25×", "100×"};
        const QList<int> ms = {1000, 500, 250, 125, 62, 25, 10, 3};
        QCOMPARE(bar.speed->count(), texts.size());
        for (int i = 0; i < texts.size(); ++i) {
            QCOMPARE(bar.speed->itemText(i), texts.at(i));
            QCOMPARE(bar.speed->itemData(i).toInt(), ms.at(i));
        }
        QCOMPARE(bar.speed->currentIndex(), 2);
    }

    void sliderGeometry_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("pageStep");
        // The maximum is the period in whole minutes, and the page step is a twentieth of it, at
        // least 1: 39 minutes gives 1, 40 gives 2, and one day (1440) gives 72.
        QTest::newRow("equal") << at("2024-01-01T10:00:00") << at("2024-01-01T10:00:00") << 0 << 1;
        QTest::newRow("under a minute") << at("2024-01-01T10:00:00") << at("2024-01-01T10:00:59") << 0 << 1;
        // 10:00:30 to 10:03:29 is 179 seconds, so only 2 whole minutes.
        QTest::newRow("seconds dropped") << at("2024-01-01T10:00:30") << at("2024-01-01T10:03:29") << 2 << 1;
        QTest::newRow("39 minutes") << at("2024-01-01T10:00:00") << at("2024-01-01T10:39:00") << 39 << 1;
        QTest::newRow("40 minutes") << at("2024-01-01T10:00:00") << at("2024-01-01T10:40:00") << 40 << 2;
        QTest::newRow("one day") << at("2024-01-01T00:00:00") << at("2024-01-02T00:00:00") << 1440 << 72;
        // Beyond the slider's int range the slider is cut at its top, never wrapped.
        QTest::newRow("millennia") << at("1800-01-01T00:00:00") << at("9999-01-01T00:00:00") << INT_MAX
                                   << INT_MAX / 20;
    }

    void sliderGeometry()
    {
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(int, maximum);
        QFETCH(int, pageStep);
        Bar bar;
        bar.setPeriod(start, end);
        QCOMPARE(bar.start->dateTime(), start);
        QCOMPARE(bar.end->dateTime(), end);
        QCOMPARE(bar.slider->minimum(), 0);
        QCOMPARE(bar.slider->maximum(), maximum);
        QCOMPARE(bar.slider->singleStep(), 1);
        QCOMPARE(bar.slider->pageStep(), pageStep);

        // The far end of the slider is an instant inside the period, start plus whole minutes.
        Announcements seen(&bar.w);
        // At the maximum, the instant is start plus 60 × maximum seconds. It never passes the end,
        // because the minutes were truncated.
        bar.slider->setValue(bar.slider->maximum());
        const QDateTime last = bar.instant->dateTime();
        QCOMPARE(last, start.addSecs(60 * qint64(maximum)));
        QVERIFY(last <= end);
    }

    void editingStartAnnouncesPeriodAndResetsSlider()
    {
        Bar bar;
        bar.setPeriod(at("2024-03-01T08:00:15"), at("2024-03-02T08:00:45"));
        // A non-zero position, so that resetting to 0 is a real move and emits.
        bar.slider->setValue(100);

        Announcements seen(&bar.w);
        const QDateTime newStart = at("2024-03-01T09:30:07");
        bar.start->setDateTime(newStart);

        // The slider reset announces once, then the period and the instant follow.
        QCOMPARE(seen.kinds(), QStringLiteral("iri"));
        // Event 1 is the range, with the new start and the unchanged end. Events 0 and 2 are
        // instants at the new start, since the slider is at 0.
        QCOMPARE(seen.events.at(1).a, newStart);
        QCOMPARE(seen.events.at(1).b, at("2024-03-02T08:00:45"));
        QCOMPARE(seen.events.at(0).a, newStart);
        QCOMPARE(seen.events.at(2).a, newStart);
        QCOMPARE(bar.slider->value(), 0);
        QCOMPARE(bar.instant->dateTime(), newStart);
    }

    void editingEndMovesSliderToMaximum()
    {
        Bar bar;
        bar.setPeriod(at("2024-03-01T08:00:00"), at("2024-03-01T09:00:00"));
        bar.slider->setValue(10);

        Announcements seen(&bar.w);
        // 08:00:00 to 10:30:40 is 150 minutes and 40 seconds, so the maximum is 150. The slider
        // moves there and the instant shows 10:30:00, which is start plus 150 minutes and not the
        // end itself.
        bar.end->setDateTime(at("2024-03-01T10:30:40"));
        QCOMPARE(bar.slider->maximum(), 150);
        QCOMPARE(bar.slider->value(), 150);
        QCOMPARE(seen.kinds(), QStringLiteral("iri"));
        QCOMPARE(seen.events.at(1).b, at("2024-03-01T10:30:40"));
        QCOMPARE(seen.events.at(2).a, at("2024-03-01T10:30:00"));
        QCOMPARE(bar.instant->dateTime(), at("2024-03-01T10:30:00"));
    }

    // A period set from outside (the graph's own) is announced once, from its start, and a
    // playback goes on over it.
    void periodSetFromOutside()
    {
        Bar bar;
        bar.slider->setValue(500);
        bar.play->click();
        Announcements seen(&bar.w);
        // Unlike editing a field, this emits no slider-reset instant first: only the range, then
        // the instant at the new start. Playback stays on.
        bar.w.setPeriod(at("2015-06-01T00:00:00"), at("2015-06-03T00:00:00"));
        QCOMPARE(seen.kinds(), QStringLiteral("ri"));
        QCOMPARE(seen.events.at(0).a, at("2015-06-01T00:00:00"));
        QCOMPARE(seen.events.at(0).b, at("2015-06-03T00:00:00"));
        QCOMPARE(seen.events.at(1).a, at("2015-06-01T00:00:00"));
        QCOMPARE(bar.w.periodStart(), at("2015-06-01T00:00:00"));
        QCOMPARE(bar.w.periodEnd(), at("2015-06-03T00:00:00"));
        QCOMPARE(bar.slider->value(), 0);
        // Two days in minutes: 2880.
        QCOMPARE(bar.slider->maximum(), 2 * 24 * 60);
        QVERIFY(bar.isPlaying() && bar.timer->isActive());

        // An end before the start empties the period.
        bar.w.setPeriod(at("2015-06-03T00:00:00"), at("2015-06-01T00:00:00"));
        // The end is collapsed onto the start (06-03), leaving a slider with zero minutes.
        QCOMPARE(bar.w.periodEnd(), at("2015-06-03T00:00:00"));
        QCOMPARE(bar.slider->maximum(), 0);
    }

    void crossingFieldsEmptiesThePeriod_data()
    {
        QTest::addColumn<bool>("editStart");
        QTest::newRow("start after end") << true;
        QTest::newRow("end before start") << false;
    }

    void crossingFieldsEmptiesThePeriod()
    {
        QFETCH(bool, editStart);
        Bar bar;
        bar.setPeriod(at("2024-03-01T08:00:00"), at("2024-03-01T09:00:00"));
        // A start after the current end, or an end before the current start, crosses the fields.
        // Both values carry 30 seconds.
        const QDateTime moved = editStart ? at("2024-03-05T12:00:30") : at("2024-02-20T06:00:30");
        bar.slider->setValue(0);

        Announcements seen(&bar.w);
        (editStart ? bar.start : bar.end)->setDateTime(moved);

        // Both fields end on the moved value, so the period has zero length and the slider stays
        // at 0.
        QCOMPARE(bar.start->dateTime(), moved);
        QCOMPARE(bar.end->dateTime(), moved);
        QCOMPARE(bar.slider->maximum(), 0);
        QCOMPARE(bar.slider->value(), 0);
        // Once by the nested handler, once by the edited one; each followed by the instant.
        QCOMPARE(seen.kinds(), QStringLiteral("riri"));
        for (const auto &e : seen.events) {
            QCOMPARE(e.a, moved);
            if (e.kind == 'r')
                QCOMPARE(e.b, moved);
        }
    }

    void sliderAnnouncesWholeMinutes()
    {
        Bar bar;
        const QDateTime start = at("2024-03-01T08:00:20");
        // 08:00:20 to 12:00:00 is 239 minutes and 40 seconds, so the maximum is 239 and the page
        // step is 239 / 20 = 11. Position 7 plus a page step reaches 18.
        bar.setPeriod(start, at("2024-03-01T12:00:00"));
        Announcements seen(&bar.w);
        bar.slider->setValue(7);
        bar.slider->triggerAction(QSlider::SliderPageStepAdd);
        QCOMPARE(seen.instants(), (QList<QDateTime>{start.addSecs(7 * 60), start.addSecs(18 * 60)}));
        // setValue and triggerAction each emit exactly one instant and nothing else.
        QCOMPARE(seen.kinds(), QStringLiteral("ii"));
        QCOMPARE(bar.instant->dateTime(), start.addSecs(18 * 60));
    }

    void editingInstantMovesSlider_data()
    {
        QTest::addColumn<QDateTime>("typed");
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("announced");
        // Period 08:00:20 .. 09:00:20, slider at 10 (08:10:20) beforehand.
        QTest::newRow("before start") << at("2024-03-01T07:00:00") << 0 << true;
        QTest::newRow("after end") << at("2024-03-02T00:00:00") << 60 << true;
        // 08:30:50 is 30 minutes 30 seconds after the start, truncated to position 30. Typed
        // instants before the start or after the end clamp to 0 and 60.
        QTest::newRow("inside") << at("2024-03-01T08:30:50") << 30 << true;
        // 08:11:19 is 10 minutes 59 seconds after the start, so the position is 10 again. The
        // slider does not move, nothing is emitted and the field keeps the typed value.
        QTest::newRow("just under a minute") << at("2024-03-01T08:11:19") << 10 << false;
        QTest::newRow("same minute, other seconds") << at("2024-03-01T08:10:59") << 10 << false;
    }

    void editingInstantMovesSlider()
    {
        QFETCH(QDateTime, typed);
        QFETCH(int, position);
        QFETCH(bool, announced);
        Bar bar;
        const QDateTime start = at("2024-03-01T08:00:20");
        bar.setPeriod(start, at("2024-03-01T09:00:20"));
        bar.slider->setValue(10);

        Announcements seen(&bar.w);
        bar.instant->setDateTime(typed);
        QCOMPARE(bar.slider->value(), position);
        if (announced) {
            // When the slider moves, the field is rewritten to start plus whole minutes, dropping
            // the typed seconds.
            QCOMPARE(seen.instants(), QList<QDateTime>{start.addSecs(60 * position)});
            QCOMPARE(seen.kinds(), QStringLiteral("i"));
            QCOMPARE(bar.instant->dateTime(), start.addSecs(60 * position));
        } else {
            QVERIFY(seen.events.isEmpty());
            QCOMPARE(bar.instant->dateTime(), typed);
        }
    }

    void playbackStepsThroughThePeriod()
    {
        Bar bar;
        const QDateTime start = at("2024-03-01T08:00:00");
        // 2 minutes 30 seconds, so the slider runs from 0 to 2.
        bar.setPeriod(start, at("2024-03-01T08:02:30"));
        bar.slider->setValue(0);

        Announcements seen(&bar.w);
        bar.play->click();
        QVERIFY(bar.isPlaying());
        QVERIFY(!bar.instant->isEnabled());
        QVERIFY(bar.timer->isActive());
        QCOMPARE(bar.timer->interval(), 250);

        // A stray change of the disabled field is undone and announces nothing.
        bar.instant->setDateTime(at("2024-03-01T08:01:00"));
        // While playing, the field is set back to the slider's instant.
        QCOMPARE(bar.instant->dateTime(), start);
        QCOMPARE(bar.slider->value(), 0);

        // Ticks are called directly instead of waiting for the timer. Each one moves the slider a
        // step and emits its instant.
        bar.w.onTimerTick();
        bar.w.onTimerTick();
        QCOMPARE(bar.slider->value(), 2);
        QVERIFY(bar.isPlaying());
        bar.w.onTimerTick(); // past the last position
        bar.checkStopped();
        QCOMPARE(bar.slider->value(), 2);
        // Playing on, two instants, playing off. The tick made at the maximum only stops playback.
        QCOMPARE(seen.kinds(), QStringLiteral("piip"));
        QCOMPARE(seen.events.at(0).playing, true);
        QCOMPARE(seen.events.at(3).playing, false);
        QCOMPARE(seen.instants(), (QList<QDateTime>{start.addSecs(60), start.addSecs(120)}));
    }

    void playAtTheEndRewinds()
    {
        Bar bar;
        const QDateTime start = at("2024-03-01T08:00:00");
        bar.setPeriod(start, at("2024-03-01T08:05:00"));
        QCOMPARE(bar.slider->value(), 5); // editing the end leaves the slider at its maximum

        Announcements seen(&bar.w);
        // Play from the maximum rewinds to 0 before starting, emitting the start instant after the
        // playback signal.
        bar.play->click();
        QCOMPARE(seen.kinds(), QStringLiteral("pi"));
        QCOMPARE(seen.events.at(1).a, start);
        QCOMPARE(bar.slider->value(), 0);
        QVERIFY(bar.timer->isActive());

        bar.play->click(); // pause keeps the position
        bar.checkStopped();
        QCOMPARE(seen.kinds(), QStringLiteral("pip"));
        QCOMPARE(seen.events.last().playing, false);
        QCOMPARE(bar.slider->value(), 0);
    }

    void speedChangesTimerAtOnce()
    {
        Bar bar;
        bar.speed->setCurrentIndex(0);
        // A speed change sets the timer's interval even while stopped.
        QCOMPARE(bar.timer->interval(), 1000);
        bar.play->click();
        QCOMPARE(bar.timer->interval(), 1000);
        bar.speed->setCurrentIndex(7);
        QVERIFY(bar.timer->isActive());
        // While playing, the running timer takes the new interval without stopping.
        QCOMPARE(bar.timer->interval(), 3);
        bar.speed->setCurrentIndex(-1); // no item: ignored
        QCOMPARE(bar.timer->interval(), 3);
        bar.play->click();
        bar.play->click(); // a restart keeps the last chosen speed
        QCOMPARE(bar.timer->interval(), 3);
    }

    void clearFilter_data()
    {
        QTest::addColumn<bool>("whilePlaying");
        QTest::newRow("stopped") << false;
        QTest::newRow("playing") << true;
    }

    void clearFilter()
    {
        QFETCH(bool, whilePlaying);
        Bar bar;
        const QDateTime start = at("2024-03-01T08:00:00");
        const QDateTime end = at("2024-03-01T09:00:00");
        bar.setPeriod(start, end);
        bar.slider->setValue(12);
        if (whilePlaying)
            bar.play->click();

        Announcements seen(&bar.w);
        bar.clear->click();
        // Clearing emits an empty range (both ends invalid), then playback off, even when already
        // stopped. The fields, the slider and the instant keep their values.
        QCOMPARE(seen.kinds(), QStringLiteral("rp"));
        QVERIFY(!seen.events.at(0).a.isValid() && !seen.events.at(0).b.isValid());
        QCOMPARE(seen.events.at(1).playing, false);
        bar.checkStopped();
        QCOMPARE(bar.start->dateTime(), start);
        QCOMPARE(bar.end->dateTime(), end);
        QCOMPARE(bar.slider->value(), 12);
        QCOMPARE(bar.instant->dateTime(), start.addSecs(12 * 60));

        // The next move of the slider announces an instant again.
        bar.slider->setValue(13);
        QCOMPARE(seen.kinds(), QStringLiteral("rpi"));
    }

    void timerDrivesPlaybackToTheEnd()
    {
        Bar bar;
        const QDateTime start = at("2024-03-01T08:00:00");
        bar.setPeriod(start, at("2024-03-01T08:03:00"));
        // Index 7 is 100×, a 3 ms tick, so the real timer finishes quickly.
        bar.speed->setCurrentIndex(7);

        Announcements seen(&bar.w);
        // Editing the end in setPeriod left the slider at its maximum of 3, so play rewinds to 0
        // and emits the start. Three ticks then reach 3, and the next tick stops.
        bar.play->click();
        // QTRY_VERIFY keeps spinning the event loop, so the real timer fires until playback ends.
        QTRY_VERIFY(!bar.isPlaying());
        bar.checkStopped();
        QCOMPARE(bar.slider->value(), 3);
        QCOMPARE(seen.instants(), (QList<QDateTime>{start, start.addSecs(60), start.addSecs(120),
                                                    start.addSecs(180)}));
        QCOMPARE(seen.kinds(), QStringLiteral("piiiip"));
    }
};

KALVIO_TEST(TestTimelineWidget)
#include "tst_timelinewidget.moc"
