/*
 * Lists the upcoming birthdays that were passed in. They are sorted by days remaining and then by
 * name in German collation, with one tree row per occurrence. Because the rows are created in the
 * sorted order of FFound, a row's index is its index in FFound. Activating a row uses that index
 * to record the chosen entry and accept the dialog. The reminder check box reports each toggle
 * through remindChanged. The dialog is sized to show a fixed number of rows.
 */
#include "dialogs/BirthdayDlg.h"

#include "desktop/Keyboard.h"

#include <QCheckBox>
#include <QCollator>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace vindera {

namespace {

// The number of rows the list is sized for on opening. Longer lists scroll.
constexpr int VisibleRows = 12;

// A placeholder is shown when BirthdayName gives an empty string. It is used both for sorting and
// for display, so sorting matches what the user sees.
QString ShownName(const TAddressEntry& entry) {
    const QString name = BirthdayName(entry);
    return name.isEmpty() ? QStringLiteral("(ohne Namen)") : name;
}

} // namespace

// Always uses German day and month names, whatever the system locale. "ddd" is the short weekday
// name.
QString BirthdayDayText(const QDate& date) {
    return QLocale(QLocale::German, QLocale::Germany).toString(date, QStringLiteral("ddd, dd.MM."));
}

// Only 0 and 1 get words. Every other value, negative ones included, becomes "<n> Tage".
QString DaysUntilText(int days) {
    if (days == 0)
        return QStringLiteral("heute");
    if (days == 1)
        return QStringLiteral("morgen");
    return QStringLiteral("%1 Tage").arg(days);
}

TBirthdayDlg::TBirthdayDlg(QVector<TBirthdayOccurrence> found, bool remind, QWidget* parent)
    : QDialog(parent), FFound(std::move(found)) {
    setWindowTitle(QStringLiteral("Geburtstage"));

    QCollator collator{QLocale(QLocale::German, QLocale::Germany)};
    // stable_sort keeps the incoming order for entries that have the same day count and the same
    // shown name. For example, two entries both 3 days away and both named "(ohne Namen)" stay in
    // the order UpcomingBirthdays gave them.
    std::stable_sort(FFound.begin(), FFound.end(),
                     [&collator](const TBirthdayOccurrence& a, const TBirthdayOccurrence& b) {
                         if (a.DaysUntil != b.DaysUntil)
                             return a.DaysUntil < b.DaysUntil;
                         return collator.compare(ShownName(*a.Entry), ShownName(*b.Entry)) < 0;
                     });

    // The text marks G as the shortcut. Through the buddy set below, Alt+G moves the focus to the
    // list.
    FCaption = new QLabel(
        FFound.isEmpty()
            ? QStringLiteral("In den nächsten %1 Tagen hat niemand &Geburtstag.").arg(Days)
            : QStringLiteral("&Geburtstage der nächsten %1 Tage:").arg(Days));
    FList = new QTreeWidget;
    FList->setObjectName(QStringLiteral("BirthdayList"));
    FList->setRootIsDecorated(false);
    FList->setUniformRowHeights(true);
    FList->setAllColumnsShowFocus(true);
    FList->setHeaderLabels({QStringLiteral("Datum"), QStringLiteral("Name"),
                            QStringLiteral("Alter"), QStringLiteral("Noch")});
    FCaption->setBuddy(FList);
    FList->setAccessibleName(QStringLiteral("Geburtstage"));
    for (const TBirthdayOccurrence& birthday : FFound) {
        auto* row = new QTreeWidgetItem(FList);
        row->setText(colDate, BirthdayDayText(birthday.Date));
        row->setText(colName, ShownName(*birthday.Entry));
        // An age of 0 or less leaves the age cell empty.
        if (birthday.Age > 0)
            row->setText(colAge, QString::number(birthday.Age));
        row->setText(colDaysUntil, DaysUntilText(birthday.DaysUntil));
        row->setTextAlignment(colAge, Qt::AlignRight | Qt::AlignVCenter);
        row->setTextAlignment(colDaysUntil, Qt::AlignRight | Qt::AlignVCenter);
    }
    // Making the first row current lets Enter open it at once. The list also receives the focus at
    // the end of the constructor.
    if (FList->topLevelItemCount() > 0)
        FList->setCurrentItem(FList->topLevelItem(0));
    for (int column : {colDate, colAge, colDaysUntil})
        FList->resizeColumnToContents(column);
    FList->header()->setSectionResizeMode(colName, QHeaderView::Stretch);
    FList->header()->setStretchLastSection(false);
    // FChosen is only set here, so a dialog closed with the button or with Escape leaves Chosen()
    // at nullptr.
    connect(FList, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        const int index = FList->indexOfTopLevelItem(item);
        // indexOfTopLevelItem gives -1 for an item that is not a top-level row. Such an item is
        // ignored rather than used to index FFound.
        if (index < 0)
            return;
        FChosen = FFound[index].Entry;
        accept();
    });

    FRemind = new QCheckBox(QStringLiteral("An Geburtstage &erinnern"));
    FRemind->setToolTip(
        QStringLiteral("Zeigt nach der Anmeldung und um Mitternacht die Geburtstage von heute "
                       "und den nächsten 7 Tagen als Benachrichtigung."));
    FRemind->setChecked(remind);
    connect(FRemind, &QCheckBox::toggled, this, &TBirthdayDlg::remindChanged);

    // Enter in the list opens a card; only Escape and the button close the list.
    auto* close = new QPushButton(QStringLiteral("&Schließen"));
    // Without this the button could become the default and catch Enter before the list does.
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(FRemind);
    bottom->addStretch(1);
    bottom->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FCaption);
    layout->addWidget(FList, 1);
    layout->addLayout(bottom);
    PressButtonsOnReturn(this);

    // Each row is taken as the font height plus 6 pixels. The height is the dialog's own size
    // hint, with the list's hint replaced by 12 rows plus the header. For example, a font height
    // of 16 gives 22-pixel rows and 264 pixels for the rows. The width is at least 460.
    const int rowHeight = FList->fontMetrics().height() + 6;
    resize(std::max(sizeHint().width(), 460), sizeHint().height() - FList->sizeHint().height() +
                                                  VisibleRows * rowHeight +
                                                  FList->header()->sizeHint().height());
    FList->setFocus();
}

} // namespace vindera
