/*
 * Declares the dialog with forward-declared widget classes, so including it needs only QColor and
 * QDialog. The two colours are stored members returned as they are, while label, width and
 * description are read from their widgets on each call. The slots are private and wired to the
 * dialog's own controls.
 */
#pragma once

#include <QColor>
#include <QDialog>

class QComboBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTextCharFormat;
class QTextEdit;
class QToolButton;

// Modal form over the values of one drawn shape: label, colours, outline width and a rich-text
// description with its own small formatting bar. Works on values, never on the shape itself.
class GroupShapeEditDialog : public QDialog
{
    Q_OBJECT

public:
    explicit GroupShapeEditDialog(QWidget *parent = nullptr);

    void setValues(const QString &idText, const QString &label, const QColor &fill,
                   const QColor &pen, double width, const QString &html);

    QString label() const;
    QColor fillColor() const { return fillColor_; }
    QColor penColor() const { return penColor_; }
    double penWidth() const;
    QString descriptionHtml() const;

private slots:
    void pickFill();
    void pickPen();
    void toggleBold();
    void toggleItalic();
    void toggleUnderline();
    void pickTextColor();
    void onFontFamilyChanged(const QString &fam);
    void onFontSizeChanged(const QString &pt);

private:
    void applyCharFormat(const QTextCharFormat &format);
    static QString colorButtonText(const QColor &c);

    QLabel *idLabel_ = nullptr;
    QLineEdit *labelEdit_ = nullptr;
    QPushButton *fillButton_ = nullptr;
    QPushButton *penButton_ = nullptr;
    QSpinBox *widthSpin_ = nullptr;
    // Changed only by setValues or a valid pick, and shown on the buttons through colorButtonText.
    QColor fillColor_;
    QColor penColor_;
    QTextEdit *descEdit_ = nullptr;
    QToolButton *boldButton_ = nullptr;
    QToolButton *italicButton_ = nullptr;
    QToolButton *underlineButton_ = nullptr;
    QToolButton *textColorButton_ = nullptr;
    QFontComboBox *fontCombo_ = nullptr;
    QComboBox *sizeCombo_ = nullptr;
};
