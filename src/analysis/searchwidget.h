#pragma once

#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;

// The search bar: announces what to look for and where; the main window answers with a list.
class SearchWidget : public QWidget
{
    Q_OBJECT

public:
    enum Scope { ScopeNodes = 0, ScopeRelations = 1 };
    Q_ENUM(Scope)
    enum Field { FieldLabel = 0, FieldAttributes = 1, FieldDescription = 2 };
    Q_ENUM(Field)

    explicit SearchWidget(QWidget *parent = nullptr);

signals:
    void searchRequested(SearchWidget::Scope scope, SearchWidget::Field field, const QString &query);

private:
    void requestSearch();

    QComboBox *scopeCombo = nullptr;
    QComboBox *fieldCombo = nullptr;
    QLineEdit *queryEdit = nullptr;
    QPushButton *searchButton = nullptr;
};
