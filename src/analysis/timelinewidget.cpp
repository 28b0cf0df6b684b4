/*
 * Builds a time-filter bar whose slider counts minutes from the start of the period shown in two
 * date edits. Moving the slider, whether by hand, through the instant edit or by the play timer,
 * maps its value to an instant and announces it. Edits of the period reset the slider and announce
 * the range. The instant edit is only written under a signal blocker, so writing it back never
 * re-enters onInstantEdited. Playback is the timer adding one minute per tick until the slider's
 * top, then stopping.
 */
#include "timelinewidget.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>

#include <algorithm>
#include <climits>

namespace {

QDateTimeEdit *makeDateTimeEdit(const QString &name, QWidget *parent)
{
    auto *edit = new QDateTimeEdit(parent);
    edit->setObjectName(name);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    edit->setCalendarPopup(true);
    return edit;
}

} // namespace

TimelineWidget::TimelineWidget(QWidget *parent)
    : QWidget(parent)
{
    playButton = new QPushButton(this);
    playButton->setObjectName(QStringLiteral("playButton"));
    showPlaying(false);
    clearButton = new QPushButton(QStringLiteral("∞"), this);
    clearButton->setObjectName(QStringLiteral("clearButton"));
    clearButton->setToolTip(tr("Désactiver le filtre temporel"));

    speedCombo = new QComboBox(this);
    speedCombo->setObjectName(QStringLiteral("speedCombo"));
    // Each tick advances the slider one minute, and the number is the tick interval in
    // milliseconds, so "1×" moves the instant four minutes per second.
    const std::pair<const char *, int> speeds[] = {
        {"0.25×", 1000}, {"0.5×", 500}, {"1×", 250}, {"2×", 125},
        {"4×", 62},      {"10×", 25},   {"25×", 10}, {"100×", 3},
    };
    for (const auto &[text, ms] : speeds)
        speedCombo->addItem(QString::fromUtf8(text), ms);
    // Index 2, "1×", matches the default intervalMs of 250.
    speedCombo->setCurrentIndex(2);

    startEdit = makeDateTimeEdit(QStringLiteral("startEdit"), this);
    endEdit = makeDateTimeEdit(QStringLiteral("endEdit"), this);
    instantEdit = makeDateTimeEdit(QStringLiteral("instantEdit"), this);
    progressSlider = new QSlider(Qt::Horizontal, this);
    progressSlider->setObjectName(QStringLiteral("progressSlider"));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(playButton);
    layout->addWidget(clearButton);
    layout->addWidget(new QLabel(QStringLiteral("Vitesse"), this));
    layout->addWidget(speedCombo);
    layout->addSpacing(8);
    layout->addWidget(new QLabel(QStringLiteral("Début"), this));
    layout->addWidget(startEdit);
    layout->addSpacing(8);
    layout->addWidget(new QLabel(QStringLiteral("Fin"), this));
    layout->addWidget(endEdit);
    layout->addSpacing(8);
    layout->addWidget(new QLabel(QStringLiteral("Progression"), this));
    layout->addWidget(progressSlider, 1);
    layout->addSpacing(8);
    layout->addWidget(new QLabel(QStringLiteral("Date/heure"), this));
    layout->addWidget(instantEdit);

    // The default period runs from a month before now to a month after, with the instant at its
    // start.
    const QDateTime now = QDateTime::currentDateTime();
    startEdit->setDateTime(now.addMonths(-1));
    endEdit->setDateTime(now.addMonths(1));
    instantEdit->setDateTime(startEdit->dateTime());

    playTimer = new QTimer(this);
    playTimer->setObjectName(QStringLiteral("playTimer"));
    playTimer->setInterval(intervalMs);

    connect(startEdit, &QDateTimeEdit::dateTimeChanged, this, &TimelineWidget::onStartDateEdited);
    connect(endEdit, &QDateTimeEdit::dateTimeChanged, this, &TimelineWidget::onEndDateEdited);
    connect(progressSlider, &QSlider::valueChanged, this, &TimelineWidget::onProgressChanged);
    connect(playButton, &QPushButton::clicked, this, &TimelineWidget::onPlayPause);
    connect(clearButton, &QPushButton::clicked, this, &TimelineWidget::onClearFilter);
    connect(speedCombo, &QComboBox::currentIndexChanged, this, &TimelineWidget::onSpeedChanged);
    connect(instantEdit, &QDateTimeEdit::dateTimeChanged, this, &TimelineWidget::onInstantEdited);
    connect(playTimer, &QTimer::timeout, this, &TimelineWidget::onTimerTick, Qt::DirectConnection);

    // Nobody listens yet: the canvas starts unfiltered.
    updateSliderRange();
    emitRange();
    progressSlider->setValue(progressSlider->minimum());
    writeInstant(startEdit->dateTime());
    emit instantChanged(startEdit->dateTime());
}

void TimelineWidget::onStartDateEdited()
{
    // Moving the end up re-enters onEndDateEdited through its signal, so the range and an instant
    // are announced from there first and again below.
    if (startEdit->dateTime() > endEdit->dateTime())
        endEdit->setDateTime(startEdit->dateTime());
    updateSliderRange();
    // A change of the slider's value here or in updateSliderRange already announces an instant
    // through onProgressChanged; the lines below announce it again after the range.
    progressSlider->setValue(0);
    emitRange();
    const QDateTime t = instantAt(progressSlider->value());
    emit instantChanged(t);
    writeInstant(t);
}

void TimelineWidget::onEndDateEdited()
{
    if (endEdit->dateTime() < startEdit->dateTime())
        startEdit->setDateTime(endEdit->dateTime());
    updateSliderRange();
    // With a span of whole minutes the instant becomes the end: 00:00 to 01:00 gives a maximum of
    // 60 and the start plus 3600 s. A span of 90 s gives a maximum of 1 and an instant 30 s before
    // the end.
    progressSlider->setValue(progressSlider->maximum());
    emitRange();
    const QDateTime t = instantAt(progressSlider->value());
    emit instantChanged(t);
    writeInstant(t);
}

void TimelineWidget::onProgressChanged(int v)
{
    const QDateTime t = instantAt(v);
    emit instantChanged(t);
    writeInstant(t);
}

void TimelineWidget::onPlayPause()
{
    playing = !playing;
    instantEdit->setEnabled(!playing);
    showPlaying(playing);
    if (playing) {
        emit playbackStateChanged(true);
        // A playback started at the top first goes back to the start, so the first tick moves it
        // to minute 1.
        if (progressSlider->value() >= progressSlider->maximum())
            progressSlider->setValue(progressSlider->minimum());
        playTimer->setInterval(intervalMs);
        playTimer->start();
    } else {
        emit playbackStateChanged(false);
        playTimer->stop();
    }
}

void TimelineWidget::onClearFilter()
{
    // The date edits keep their values; the next edit of either announces a range again and so
    // switches the filter back on.
    emit rangeChanged(QDateTime(), QDateTime());
    emit playbackStateChanged(false);
    setStopped();
}

void TimelineWidget::onSpeedChanged(int index)
{
    // The combo reports -1 when it has no current item.
    if (index < 0)
        return;
    intervalMs = speedCombo->itemData(index).toInt();
    playTimer->setInterval(intervalMs);
}

void TimelineWidget::onInstantEdited()
{
    // While playing, any change of the edit is undone by writing back the slider's instant.
    if (playing) {
        writeInstant(instantAt(progressSlider->value()));
        return;
    }
    // A typed time lands on whole minutes within the slider's range: with a start at 10:00:00,
    // 10:30:45 gives 30 and 09:00 gives 0. The edit is rewritten only when the value changes, so
    // 10:30:45 with the slider already at 30 keeps its seconds.
    progressSlider->setValue(sliderValueFor(instantEdit->dateTime()));
}

void TimelineWidget::onTimerTick()
{
    // Compared before adding, so a slider at the very top of the int range cannot overflow.
    if (progressSlider->value() < progressSlider->maximum()) {
        progressSlider->setValue(progressSlider->value() + 1);
        return;
    }
    setStopped();
    emit playbackStateChanged(false);
}

void TimelineWidget::emitRange()
{
    emit rangeChanged(startEdit->dateTime(), endEdit->dateTime());
}

void TimelineWidget::updateSliderRange()
{
    // A reversed period gives 0 seconds and a slider with a single position.
    const qint64 seconds = std::max<qint64>(0, startEdit->dateTime().secsTo(endEdit->dateTime()));
    // Spans beyond the slider's int range (thousands of years) are cut at its top: the slider
    // then covers only the start of the period, and its instants stay inside the period.
    const int maximum = int(std::min<qint64>(seconds / 60, INT_MAX));
    progressSlider->setRange(0, maximum);
    progressSlider->setSingleStep(1);
    // Two hours give 7200 s, a maximum of 120 and a page step of 6; below 40 minutes the page step
    // is 1.
    progressSlider->setPageStep(maximum >= 40 ? maximum / 20 : 1);
}

QDateTime TimelineWidget::instantAt(int p) const
{
    // The product is taken in 64 bits, since 60 times a large slider value overflows an int.
    return startEdit->dateTime().addSecs(60 * qint64(p));
}

int TimelineWidget::sliderValueFor(const QDateTime &t) const
{
    // Integer division truncates toward zero, so 30 s before the start gives 0 minutes, as does
    // anything earlier after the clamp.
    const qint64 minutes = startEdit->dateTime().secsTo(t) / 60;
    return int(std::clamp<qint64>(minutes, 0, progressSlider->maximum()));
}

void TimelineWidget::writeInstant(const QDateTime &t)
{
    // Blocking keeps the write from re-entering onInstantEdited.
    const QSignalBlocker blocker(instantEdit);
    instantEdit->setDateTime(t);
}

void TimelineWidget::setStopped()
{
    playTimer->stop();
    playing = false;
    showPlaying(false);
    instantEdit->setEnabled(true);
}

void TimelineWidget::showPlaying(bool on)
{
    playButton->setText(on ? QStringLiteral("⏸") : QStringLiteral("▶"));
}

QDateTime TimelineWidget::periodStart() const
{
    return startEdit->dateTime();
}

QDateTime TimelineWidget::periodEnd() const
{
    return endEdit->dateTime();
}

void TimelineWidget::setPeriod(const QDateTime &start, const QDateTime &end)
{
    {
        const QSignalBlocker holdStart(startEdit);
        const QSignalBlocker holdEnd(endEdit);
        startEdit->setDateTime(start);
        // Both edits are blocked so that onStartDateEdited and onEndDateEdited neither announce
        // nor move the slider in between.
        endEdit->setDateTime(end < start ? start : end);
    }
    updateSliderRange();
    {
        // The instant is announced below, once.
        const QSignalBlocker holdSlider(progressSlider);
        progressSlider->setValue(0);
    }
    emitRange();
    // Announces the start instant and writes it into the instant edit.
    onProgressChanged(0);
}
