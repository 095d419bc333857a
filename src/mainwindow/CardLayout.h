#pragma once

// Where the address card draws each of its texts, and how large it wants to be: one
// computation for painting and for sizing, so that the size always holds every line.

#include "mainwindow/CardText.h"

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

namespace vindera {

// One text of the card's body, its top left corner at Pos.
struct TCardText {
    QPoint Pos;
    QString Text;
    bool Underlined = false;
};

struct TCardLayout {
    // The header's name, trimmed; may be empty, the bar is drawn all the same.
    QString Name;
    QPoint NamePos;
    // Height of a bold line; the header bar holds one.
    int NameHeight = 0;
    // Height of a normal line of the body.
    int LineHeight = 0;
    // Where the values of the labelled lines start.
    int ValueX = 0;
    // Street and location, then each present field's label and value, top to bottom.
    QVector<TCardText> Body;
    // Room the content needs, margins included.
    QSize Size;

    // The header bar of a card of the given width.
    QRect HeaderRect(int panelWidth) const;
};

// The label of the longest value column caption; the values start 30 pixels after it.
QString ValueColumnCaption();

// Lays the fields out in the given font (the header in its bold form).
TCardLayout LayoutCard(const TCardFields& fields, const QFont& font);

// The body as lines of text, top to bottom, a label and its value on one line: what a
// screen reader reads of the card after its name.
QStringList CardLines(const TCardLayout& layout);

} // namespace vindera
