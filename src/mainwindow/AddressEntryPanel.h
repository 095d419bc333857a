#pragma once

// The address card: one address drawn as a compact card with its name in a header bar.

#include "mainwindow/CardLayout.h"
#include "mainwindow/CardText.h"

#include <QWidget>

namespace vindera {

class TAddressEntryPanel : public QWidget {
    Q_OBJECT

public:
    explicit TAddressEntryPanel(QWidget* parent = nullptr);

    // The shown fields; each write re-sizes (when sizing itself) and repaints.
    const TCardFields& Fields() const { return FFields; }
    void SetFields(const TCardFields& fields);

    QString EntryFirstName() const { return FFields.FirstName; }
    void setEntryFirstName(const QString& text) { SetField(&TCardFields::FirstName, text); }
    QString EntryLastName() const { return FFields.LastName; }
    void setEntryLastName(const QString& text) { SetField(&TCardFields::LastName, text); }
    QString EntryStreet() const { return FFields.Street; }
    void setEntryStreet(const QString& text) { SetField(&TCardFields::Street, text); }
    QString EntryLocation() const { return FFields.Location; }
    void setEntryLocation(const QString& text) { SetField(&TCardFields::Location, text); }
    QString EntryTelBusiness() const { return FFields.TelBusiness; }
    void setEntryTelBusiness(const QString& text) { SetField(&TCardFields::TelBusiness, text); }
    QString EntryMobilBusiness() const { return FFields.MobilBusiness; }
    void setEntryMobilBusiness(const QString& text) { SetField(&TCardFields::MobilBusiness, text); }
    QString EntryFaxBusiness() const { return FFields.FaxBusiness; }
    void setEntryFaxBusiness(const QString& text) { SetField(&TCardFields::FaxBusiness, text); }
    QString EntryTelPrivate() const { return FFields.TelPrivate; }
    void setEntryTelPrivate(const QString& text) { SetField(&TCardFields::TelPrivate, text); }
    QString EntryMobilPrivate() const { return FFields.MobilPrivate; }
    void setEntryMobilPrivate(const QString& text) { SetField(&TCardFields::MobilPrivate, text); }
    QString EntryFaxPrivate() const { return FFields.FaxPrivate; }
    void setEntryFaxPrivate(const QString& text) { SetField(&TCardFields::FaxPrivate, text); }
    QString EntryWebSite() const { return FFields.WebSite; }
    void setEntryWebSite(const QString& text) { SetField(&TCardFields::WebSite, text); }
    QString EntryPEMail() const { return FFields.PEmail; }
    void setEntryPEMail(const QString& text) { SetField(&TCardFields::PEmail, text); }
    QString EntryBEMail() const { return FFields.BEmail; }
    void setEntryBEMail(const QString& text) { SetField(&TCardFields::BEmail, text); }

    // The card sets its own width or height from its content; both off by default.
    bool AutoCalcWidth() const { return FAutoCalcWidth; }
    void setAutoCalcWidth(bool on);
    bool AutoCalcHeight() const { return FAutoCalcHeight; }
    void setAutoCalcHeight(bool on);

    // The size the content needs; applies it as far as AutoCalcWidth and AutoCalcHeight
    // allow. True when the card's size changed.
    bool CalculateSize(int& width, int& height);
    bool CalculateSize();
    // The layout for the card's current font.
    TCardLayout Layout() const;

    // The name a screen reader gives the card: the header's, or a stand-in for a card
    // without one.
    QString SpokenName() const;

    // The header is drawn highlighted: the card is its window's focused control.
    bool Active() const { return FActive; }

    // All shown fields, or name and postal address for a label, as clipboard text.
    void CopyToClipboard() const;
    void CopyToClipboard2() const;

signals:
    // The card received the focus.
    void entered();
    // After a click or double click has given the card the focus.
    void clicked();
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void SetField(QString TCardFields::*field, const QString& text);
    void SetActive(bool active);
    void ContentChanged();

    TCardFields FFields;
    bool FActive = false;
    bool FAutoCalcHeight = false;
    bool FAutoCalcWidth = false;
};

} // namespace vindera
