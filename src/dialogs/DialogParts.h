#pragma once

// Rows the import wizards and export dialogs build alike.

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace vindera {

// "Zu importierende Datei:" over a file name field with its "..." button, in rows 0 and 1.
inline void AddImportFileRow(QWidget* page, QGridLayout* grid, QLineEdit*& edit,
                             QToolButton*& browse) {
    edit = new QLineEdit(page);
    edit->setObjectName(QStringLiteral("FilenameEdit"));
    browse = new QToolButton(page);
    browse->setObjectName(QStringLiteral("BrowseBtn"));
    browse->setText(QStringLiteral("..."));
    browse->setToolTip(QStringLiteral("Datei auswählen"));
    browse->setAccessibleName(browse->toolTip());
    auto* label = new QLabel(QStringLiteral("Zu importierende &Datei:"), page);
    label->setBuddy(edit);
    grid->addWidget(label, 0, 0, 1, 2);
    grid->addWidget(edit, 1, 0);
    grid->addWidget(browse, 1, 1);
}

// The right-aligned OK (the default) and "Abbrechen" buttons of a dialog.
inline QHBoxLayout* OkCancelRow(QWidget* dialog, const QString& okText, QPushButton*& ok,
                                QPushButton*& cancel) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    ok = new QPushButton(okText, dialog);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setDefault(true);
    cancel = new QPushButton(QStringLiteral("&Abbrechen"), dialog);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

} // namespace vindera
