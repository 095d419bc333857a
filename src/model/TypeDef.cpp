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
    for (int f = ldoLastName; f <= ldoKtoInhaber; ++f) {
        options.ListDetailsOptions.append(static_cast<TLDO>(f));
        options.ListDetailsWidths.append(50);
    }
}

void SetNewBookDefaults(TProjectOptions& project) {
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

} // namespace vindera
