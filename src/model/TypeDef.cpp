/*
 * Sets up, clears and searches the in-memory book: lists go absent through reset, and a new book
 * gets present lists filled with defaults. FindOrCreateCategory builds on CategoryExists and
 * NextFreeCatId, and ImportCountsText and SetNewBookDefaults read or replace the optional lists
 * directly.
 */
#include "model/TypeDef.h"

namespace vindera {

void FreeAddressList(std::optional<TAddressList>& list) {
    list.reset();
}

void FreeCategoryList(std::optional<TCatList>& list) {
    list.reset();
}

void ResetProjectOptions(TProjectOptions& project) {
    FreeAddressList(project.AddressList);
    FreeCategoryList(project.CatList);
    project.FileOptions = TFileOptions{};
    project.FileName.clear();
    project.UserName.clear();
    project.Password.clear();
    project.FileVersion = 0;
}

// Each clash restarts the scan from the first entry, so order does not matter: with ids {2, 1}, 1
// clashes, then 2 clashes, and 3 is returned. Id 0 is never offered, so the default "Privat" (id
// 0) blocks nothing.
std::int32_t NextFreeCatId(const TCatList& list) {
    std::int32_t candidate = 1;
    bool clash = true;
    while (clash) {
        clash = false;
        for (const TCatEntry& cat : list) {
            if (cat.CatId == candidate) {
                ++candidate;
                clash = true;
                break;
            }
        }
    }
    return candidate;
}

bool CategoryExists(const TCatList& list, const QString& name, std::int32_t& catId) {
    for (const TCatEntry& cat : list) {
        if (cat.CatName == name) {
            catId = cat.CatId;
            return true;
        }
    }
    catId = -1;
    return false;
}

void SetDefaultColumns(TFileOptions& options) {
    options.ListDetailsOptions.clear();
    options.ListDetailsWidths.clear();
    // Walks the enum values 1..18 in declaration order; ldoCategory and every value after
    // ldoKtoInhaber are left out.
    for (int f = ldoLastName; f <= ldoKtoInhaber; ++f) {
        options.ListDetailsOptions.append(static_cast<TLDO>(f));
        options.ListDetailsWidths.append(50);
    }
}

void SetNewBookDefaults(TProjectOptions& project) {
    // emplace replaces any list already present, so records of a previous book are disposed of
    // here.
    project.CatList.emplace();
    project.AddressList.emplace();
    project.FileOptions.ListViewStyle = lvsReport;
    SetDefaultColumns(project.FileOptions);
    TCatEntry& privat = project.CatList->Add();
    privat.CatId = 0;
    privat.CatName = QStringLiteral("Privat");
    privat.ImageIndex = 29;
    TCatEntry& business = project.CatList->Add();
    business.CatId = 1;
    business.CatName = QStringLiteral("Geschäftlich");
    business.ImageIndex = 58;
}

std::int32_t FindOrCreateCategory(TCatList& categories, const QString& name, int imageIndex,
                                  bool& created) {
    std::int32_t catId = -1;
    created = false;
    if (CategoryExists(categories, name, catId))
        return catId;
    // The new entry exists before its id is chosen, but Add leaves its CatId at 0 and
    // NextFreeCatId never picks 0, so it cannot clash with itself.
    TCatEntry& category = categories.Add();
    category.CatId = NextFreeCatId(categories);
    category.CatName = name;
    category.ImageIndex = imageIndex;
    created = true;
    return category.CatId;
}

// Dereferences both lists without a check, so the book must be open.
QString ImportCountsText(const TProjectOptions& project) {
    return QStringLiteral("%1 Einträge in %2 Kategorien")
        .arg(project.AddressList->Count())
        .arg(project.CatList->Count());
}

} // namespace vindera
