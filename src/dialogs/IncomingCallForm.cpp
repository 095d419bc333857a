/*
 * Shows an incoming-call notice: a fixed-size, non-modal, always-on-top dialog with the program
 * icon, "Es ruft", the caller text in bold and an OK button, and it deletes itself when closed.
 * Each non-spontaneous show centres it on the primary screen, raises an accessibility alert, and
 * starts or stops the single-shot close timer from TimerEnabled and CloseAfter. ShowIncomingCall
 * sets those two before showing, then shifts the new notice off any other visible notice at the
 * same spot. A custom accessible interface reports both label texts as one description.
 */
#include "dialogs/IncomingCallForm.h"

#include "desktop/AppIcon.h"
#include "telephony/CallerLookup.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace vindera {

namespace {

// An alert to a screen reader, which reads its whole text as it appears: the notice takes
// no focus that would make the reader speak otherwise.
class TNoticeAccessible : public QAccessibleWidget {
public:
    explicit TNoticeAccessible(TIncomingCallForm* form)
        : QAccessibleWidget(form, QAccessible::AlertMessage) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Description) {
            const auto* form = static_cast<const TIncomingCallForm*>(widget());
            // Joins both labels into one sentence, "Es ruft" followed by the caller text, so one
            // alert carries the whole notice.
            return form->Label1->text() + QLatin1Char(' ') + form->CallerLabel->text();
        }
        return QAccessibleWidget::text(t);
    }
};

// Answers only for the notice's class name. Every other object gets null, which leaves it to other
// factories or the default interface.
QAccessibleInterface* NoticeAccessible(const QString& key, QObject* object) {
    if (key == QLatin1String(TIncomingCallForm::staticMetaObject.className()))
        return new TNoticeAccessible(static_cast<TIncomingCallForm*>(object));
    return nullptr;
}

} // namespace

TIncomingCallForm::TIncomingCallForm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    // The function-local static runs its initializer once, so the factory is installed with the
    // first notice built and never again.
    static const bool accessible = [] {
        QAccessible::installFactory(NoticeAccessible);
        return true;
    }();
    Q_UNUSED(accessible);
    setObjectName(QStringLiteral("IncomingCallForm"));
    setWindowTitle(QStringLiteral("Anruf"));
    setAttribute(Qt::WA_DeleteOnClose);
    // A call must not take the keyboard from whatever the user is typing into.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Neither a notice nor its closing keeps the program running or ends it.
    setAttribute(Qt::WA_QuitOnClose, false);
    setModal(false);
    // The children below are placed at absolute positions within this fixed size.
    setFixedSize(378, 145);

    const QIcon icon = ProgramIcon();
    setWindowIcon(icon);
    Image = new QLabel(this);
    Image->setObjectName(QStringLiteral("Image"));
    Image->setGeometry(12, 16, 32, 32);
    Image->setPixmap(icon.pixmap(32, 32));

    Label1 = new QLabel(QStringLiteral("Es ruft"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(64, 16);
    Label1->adjustSize();

    CallerLabel = new QLabel(this);
    CallerLabel->setObjectName(QStringLiteral("CallerLabel"));
    CallerLabel->setGeometry(64, 40, 305, 49);
    // A name is shown as written: no markup, no mnemonic.
    CallerLabel->setTextFormat(Qt::PlainText);
    CallerLabel->setWordWrap(true);
    CallerLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont bold = CallerLabel->font();
    bold.setBold(true);
    CallerLabel->setFont(bold);

    auto* bevel = new QFrame(this);
    bevel->setObjectName(QStringLiteral("Bevel1"));
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(8, 103, 360, 2);

    OKBtn = new QPushButton(QStringLiteral("&OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setGeometry(151, 112, 75, 25);
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QWidget::close);

    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setSingleShot(true);
    // Only a starting value; showEvent replaces it with CloseAfter seconds.
    Timer->setInterval(30000);
    connect(Timer, &QTimer::timeout, this, &TIncomingCallForm::TimerTimer);
}

void TIncomingCallForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, e.g. restoring a minimised window. Only a
    // show by the program recentres the notice, alerts and restarts the timer.
    if (!event->spontaneous()) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
        if (QAccessible::isActive()) {
            QAccessibleEvent alert(this, QAccessible::Alert);
            QAccessible::updateAccessibility(&alert);
        }
        // E.g. CloseAfter 20 gives 20000 ms.
        Timer->setInterval(CloseAfter * 1000);
        if (TimerEnabled)
            Timer->start();
        else
            Timer->stop();
    }
}

void TIncomingCallForm::closeEvent(QCloseEvent* event) {
    // Stops the timer, so it cannot fire into a form that is closing by OK or the close button.
    Timer->stop();
    QDialog::closeEvent(event);
}

void TIncomingCallForm::TimerTimer() {
    Timer->stop();
    close();
}

TIncomingCallForm* ShowIncomingCall(QWidget* owner, const QString& name, const QString& msn) {
    auto* form = new TIncomingCallForm(owner);
    form->CallerLabel->setText(CallerNoticeText(name, msn));
    // Replaces the default of 30 seconds.
    form->CloseAfter = 20;
    form->TimerEnabled = true;
    form->show();
    // Centred like the others, but a little down and to the right of an earlier notice still
    // open, so that it does not hide it.
    const QList<TIncomingCallForm*> others = [form] {
        QList<TIncomingCallForm*> open;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* notice = qobject_cast<TIncomingCallForm*>(widget))
                if (notice != form && notice->isVisible())
                    open << notice;
        return open;
    }();
    // Repeats until the position matches no other notice. E.g. with earlier notices at the centre
    // and at centre+24, the new one moves twice, to centre+48. Only exact equality counts as
    // overlap.
    for (bool moved = true; moved;) {
        moved = false;
        for (const TIncomingCallForm* other : others)
            if (other->pos() == form->pos()) {
                form->move(form->pos() + QPoint(24, 24));
                moved = true;
            }
    }
    return form;
}

} // namespace vindera
