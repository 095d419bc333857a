// vCard import on arbitrary bytes: every card is either an address or skipped, the book
// takes exactly the planned addresses, and what was imported survives an export and a
// second import unchanged.

#include "exchange/VCardImport.h"
#include "exchange/VCardWriter.h"
#include "model/AddressFields.h"

#include <QByteArrayView>
#include <QLocale>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace vindera;

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_vcard: %s\n", what);
    std::abort();
}

// A text property of the export writes every line break as one "\n"; a messenger handle in
// IMPP is percent-encoded and comes back as it was.
QString OneLineBreak(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const QLocale german(QLocale::German, QLocale::Germany);
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TProjectOptions book;
    SetNewBookDefaults(book);
    TVCardImportPlan plan;
    QString error;
    if (!PlanVCardImport(bytes, *book.CatList, german, plan, error)) {
        if (error.isEmpty() || !plan.Addresses.isEmpty())
            Fail("refused without a message or with addresses");
        return 0;
    }
    if (plan.Addresses.size() + plan.Skipped.size() != plan.Cards)
        Fail("a card was neither imported nor skipped");
    VCardPlanSummary(plan, VCardImportCategoryName(), *book.CatList);
    TVCardImportResult result;
    ApplyVCardImport(book, plan, VCardImportCategoryName(), result);
    if (result.Imported != plan.Addresses.size() ||
        book.AddressList->Count() != plan.Addresses.size())
        Fail("the book did not take exactly the planned addresses");

    for (TVCardVersion version : {TVCardVersion::V40, TVCardVersion::V30}) {
        TVCardExportOptions options;
        options.Version = version;
        const QByteArray exported = WriteVCards(book, VCardExportAll(book), options);
        TProjectOptions again;
        SetNewBookDefaults(again);
        TVCardImportPlan second;
        if (!PlanVCardImport(exported, *again.CatList, german, second, error) &&
            book.AddressList->Count() > 0)
            Fail("the export is no vCard file");
        if (second.Addresses.size() != book.AddressList->Count() || !second.Skipped.isEmpty())
            Fail("the export does not read back card for card");
        for (int i = 0; i < book.AddressList->Count(); ++i) {
            const TAddressEntry& first = (*book.AddressList)[i];
            const TAddressEntry& back = *second.Addresses[i].Entry;
            for (const TAddressTextField& field : AddressTextFields()) {
                const QString& before = first.*field.Member;
                const QString& after = back.*field.Member;
                if (after != before && after != OneLineBreak(before))
                    Fail(field.Name);
            }
            if (first.Birthday != back.Birthday)
                Fail("Birthday");
        }
    }
    return 0;
}
