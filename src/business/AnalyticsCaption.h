#pragma once

#include <QColor>
#include <QString>

class QLabel;
class QWidget;

// A plain-text caption of the analytics forms in the panel's text colour at alpha, or in color.
QLabel* analyticsCaption(int pixelSize, double alpha, QWidget* parent, const QString& text = {});
QLabel* analyticsCaption(int pixelSize, const QColor& color, QWidget* parent, const QString& text = {});

// Error texts, and the confirmation of a loaded key.
inline QColor analyticsRed() { return QColor(255, 105, 97); }
inline QColor analyticsGreen() { return QColor(48, 209, 88, 204); }
