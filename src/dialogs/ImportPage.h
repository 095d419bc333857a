/*
 * Lets a wizard give each page its completeness, entry, leave and validation behaviour as
 * callbacks. A callback left empty means complete, nothing to do, or valid. Changed re-emits
 * completeChanged so the wizard re-checks Complete after its own widgets change.
 */
#pragma once

// A wizard page whose rules its wizard sets, for the import wizards.

#include <QLabel>
#include <QWizardPage>

#include <functional>

namespace vindera {

class TImportPage : public QWizardPage {
public:
    using QWizardPage::QWizardPage;
    std::function<bool()> Complete;
    std::function<void()> Initialize;
    std::function<void()> Cleanup;
    std::function<bool()> Validate;

    bool isComplete() const override { return Complete ? Complete() : true; }
    void initializePage() override {
        if (Initialize)
            Initialize();
    }
    void cleanupPage() override {
        if (Cleanup)
            Cleanup();
    }
    bool validatePage() override { return Validate ? Validate() : true; }
    void Changed() { emit completeChanged(); }
};

inline QLabel* WrappedLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace vindera
