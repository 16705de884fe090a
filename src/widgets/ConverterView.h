#pragma once

#include "widgets/UnitCatalog.h"

#include <QLocale>
#include <QWidget>
#include <optional>

class QAbstractButton;
class QComboBox;
class QLineEdit;
class RatesService;

namespace platform {
class Defaults;
}

// The unit and currency converter: category chips, the typed value and its unit, a swap button
// and the result, which a click copies. Its choices and the typed text live in the settings
// "conv_category", "conv_from", "conv_to" and "conv_input"; in Money the units are the rate
// table's currencies and a footer tells how old the rates are.
class ConverterView : public QWidget {
    Q_OBJECT
public:
    ConverterView(RatesService& rates, platform::Defaults& defaults, QWidget* parent = nullptr);

    // A result for showing and copying: grouped, at most 2, 4 or 6 fraction digits for values
    // from 1000 up, from 1 up and below 1.
    static QString format(double value, const QLocale& locale = QLocale());

    QString categoryID() const;
    QString fromID() const;
    QString toID() const;
    QString input() const;

    // The units on offer, and the ones in use (a stored id no longer offered falls back to the
    // first unit; a currency chosen stays on offer without a rate, and converts to nothing).
    QList<UnitDef> units() const;
    std::optional<UnitDef> from() const;
    std::optional<UnitDef> to() const;
    // The typed value converted, none when the text is no finite number.
    std::optional<double> result() const;
    QString resultText() const;
    // Empty outside Money.
    QString footerText() const;
    // The rates in use are a table a failed load left in place.
    bool ratesOutdated() const;
    bool footerHasLink() const;

    // A category chip was clicked (the chosen one too): its default units.
    void select(const QString& categoryID);
    void swapUnits();
    // Copies the shown result; nothing without one.
    void copyResult();

    QLineEdit* inputField() const { return m_input; }
    QComboBox* fromPicker() const { return m_fromPicker; }
    QComboBox* toPicker() const { return m_toPicker; }
    QAbstractButton* swapButton() const { return m_swap; }
    QAbstractButton* resultButton() const;
    QAbstractButton* chip(const QString& categoryID) const;
    QWidget* footer() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    class Chip;
    class ResultButton;
    class Footer;

    void sync();
    QList<UnitDef> withChosen(QList<UnitDef> currencies) const;
    void fillPicker(QComboBox* picker, const QList<UnitDef>& units, const std::optional<UnitDef>& chosen);

    RatesService& m_rates;
    platform::Defaults& m_defaults;
    bool m_copied = false;
    QList<Chip*> m_chips;
    QLineEdit* m_input;
    QComboBox* m_fromPicker;
    QComboBox* m_toPicker;
    QAbstractButton* m_swap;
    ResultButton* m_result;
    Footer* m_footer;
};
