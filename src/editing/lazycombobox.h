#pragma once

#include <QComboBox>

#include <functional>

// A box whose items are filled the first time the analyst reaches it (it takes the focus or
// opens its list): what it offers from a whole graph costs nothing when an editor opens.
class LazyComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit LazyComboBox(QWidget *parent = nullptr);

    // Runs `fill` at the first use from now on, once (replacing a fill still waiting).
    void fillWhenUsed(std::function<void()> fill);
    // Runs the waiting fill now, if any.
    void fillNow();

    void showPopup() override;

protected:
    void focusInEvent(QFocusEvent *event) override;

private:
    std::function<void()> fill_;
};
