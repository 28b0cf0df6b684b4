#pragma once

#include <QDateTime>
#include <QWidget>

class QComboBox;
class QDateTimeEdit;
class QPushButton;
class QSlider;
class QTimer;

// The time-filter bar: a period, an instant inside it moved by a slider (one step per minute)
// and a playback of that instant. It knows no graph; it only announces through its signals.
class TimelineWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TimelineWidget(QWidget *parent = nullptr);

    QDateTime periodStart() const;
    QDateTime periodEnd() const;
    bool isPlaying() const { return playing; }
    // Shows the period from `start` to `end` (an end before the start is taken as the start)
    // as if typed: the slider goes back to the start, the period and the start instant are
    // announced once each. Playback goes on over the new period.
    void setPeriod(const QDateTime &start, const QDateTime &end);

signals:
    // Two invalid date-times switch the time filter off.
    void rangeChanged(QDateTime start, QDateTime end);
    void instantChanged(QDateTime t);
    void playbackStateChanged(bool playing);

public slots:
    void onStartDateEdited();
    void onEndDateEdited();
    void onProgressChanged(int v);
    void onPlayPause();
    void onClearFilter();
    void onSpeedChanged(int index);
    void onInstantEdited();
    void onTimerTick();

private:
    void emitRange();
    void updateSliderRange();
    QDateTime instantAt(int p) const;
    int sliderValueFor(const QDateTime &t) const;
    void writeInstant(const QDateTime &t);
    void setStopped();
    void showPlaying(bool on);

    QDateTimeEdit *startEdit = nullptr;
    QDateTimeEdit *endEdit = nullptr;
    QDateTimeEdit *instantEdit = nullptr;
    QSlider *progressSlider = nullptr;
    QPushButton *playButton = nullptr;
    QPushButton *clearButton = nullptr;
    QComboBox *speedCombo = nullptr;
    QTimer *playTimer = nullptr;
    bool playing = false;
    int intervalMs = 250;
};
