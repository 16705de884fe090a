#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class StocksService;
class BusySpinner;

namespace platform {
class Defaults;
}

// The stocks tool: a search field over the watch list, or over the search results while the
// field holds text that found something. Results of an earlier text stand dimmed until the
// search for the text typed now answers; a failed search is said under the field. The field's
// text is kept in "stock_draft".
class StocksView : public QWidget {
    Q_OBJECT
public:
    StocksView(StocksService& service, platform::Defaults& defaults, QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void submit();
    void addFromResult(const QString& symbol);
    void setDraft(const QString& text);
    void sync();

    StocksService& m_service;
    platform::Defaults& m_defaults;
    QLineEdit* m_field = nullptr;
    BusySpinner* m_spinner = nullptr;
    QToolButton* m_add = nullptr;
    QLabel* m_hint = nullptr;
    QLabel* m_searchError = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_rows = nullptr;
};
