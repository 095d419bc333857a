/*
 * Times the main window's address list with a generated book of kAddresses addresses in
 * kCategories categories, open as after a login in an offscreen window. Each refill is set against
 * sorting the same names' collation keys, the least a sorted refill must do. It also times
 * painting the list viewport under each style, and switching styles with and without the book
 * shown. All benchmarks share one fixture, made on first use after EnsureWidgetApplication. Each
 * selects the tree node it needs; runs that change the view or style set it back to Details or the
 * standard style afterwards.
 */
#include "ListBench.h"
#include "desktop/MessageBox.h"

#include "BenchApp.h"
#include "GeneratedBook.h"

#include "desktop/StyleDataModule.h"
#include "mainwindow/AddressListView.h"
#include "mainwindow/BookController.h"
#include "mainwindow/ListController.h"
#include "mainwindow/MainUnit.h"
#include "mainwindow/TreeController.h"
#include "session/Session.h"
#include "shell/Options.h"
#include "storage/CipherSet.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCollator>
#include <QCollatorSortKey>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace vindera::bench {

namespace {

constexpr int kAddresses = 100000;
constexpr int kCategories = 20;
constexpr std::int32_t kCategory = 3; // the category shown in the one-category runs

// Session UI that declines every password and folder prompt and ignores the busy state; only
// messages go on to the message boxes.
class TNoUi : public TSessionUi {
public:
    bool AskNewFilePassword(QString&, QString&, bool&) override { return false; }
    bool AskChangePassword(QString&, QString&, QString&, bool&) override { return false; }
    bool ChooseFolder(const QString&, QString&) override { return false; }
    void SetBusy(bool) override {}
    int Message(const TMessageRequest& request) override { return MessageBoxes().Present(request); }
};

// A shown main window with the generated book open, as after a login.
struct TListFixture {
    // The session and book controller take Generated.Project, Options, Ciphers and Ui. These are
    // declared before the pointers, so they are constructed before this body runs. The window is
    // shown and the book opened before one round of event processing.
    TListFixture() : Generated(MakeBook(kAddresses, kCategories)) {
        Main = std::make_unique<TMain>();
        Session = std::make_unique<TSession>(Generated.Project, Options, Ciphers, Ui);
        Book = std::make_unique<TBookController>(*Main, Generated.Project, *Session);
        Main->resize(1000, 700);
        Main->show();
        Book->Opened();
        QApplication::processEvents();

        QCollator collator;
        // Uses the default locale, German after EnsureWidgetApplication. Keys of every last name,
        // and separately of those in kCategory, give the sort baselines the same item counts as
        // the root and category lists.
        collator.setCaseSensitivity(Qt::CaseSensitive);
        for (const TAddressEntry& entry : *Generated.Project.AddressList) {
            AllKeys.push_back(collator.sortKey(entry.LastName));
            if (entry.CategoryId == kCategory)
                ShareKeys.push_back(collator.sortKey(entry.LastName));
        }
    }

    TGeneratedBook Generated;
    TOptions Options;
    TCipherSet Ciphers;
    TNoUi Ui;
    std::unique_ptr<TMain> Main;
    std::unique_ptr<TSession> Session;
    std::unique_ptr<TBookController> Book;
    std::vector<QCollatorSortKey> AllKeys;
    std::vector<QCollatorSortKey> ShareKeys;
};

TListFixture& Fixture() {
    // Built once, after the application exists, and never freed.
    static TListFixture* fixture = [] {
        EnsureWidgetApplication();
        return new TListFixture;
    }();
    return *fixture;
}

void Show(TListFixture& f) {
    // ShowLV alone, with no event processing, so layout and painting stay out of the time.
    f.Book->List().ShowLV();
}

// As the user sees it: the refill, then the window lays out and paints the result.
void ShowAndPaint(TListFixture& f) {
    f.Book->List().ShowLV();
    QApplication::processEvents();
}

void RootFirstFill(benchmark::State& state) {
    TListFixture& f = Fixture();
    f.Book->Tree().SelectRoot();
    for (auto _ : state) {
        state.PauseTiming();
        f.Book->List().Clear(); // forgets every kept collation key
        // Events are processed while paused, so the cleared list's repaint stays out of the timed
        // fill.
        QApplication::processEvents();
        state.ResumeTiming();
        Show(f);
    }
    state.counters["rows"] = f.Book->List().RowCount();
}

// After any change of the book the order is made again, from the kept keys.
void RootRefillAfterChange(benchmark::State& state) {
    TListFixture& f = Fixture();
    f.Book->Tree().SelectRoot();
    Show(f);
    for (auto _ : state) {
        state.PauseTiming();
        // Only the mark is paused; the refill that follows it is timed.
        f.Book->Context().MarkChanged();
        state.ResumeTiming();
        Show(f);
    }
    state.counters["rows"] = f.Book->List().RowCount();
}

void RootRefillPainted(benchmark::State& state) {
    TListFixture& f = Fixture();
    f.Book->Tree().SelectRoot();
    // One untimed fill and paint first, so the loop times refills rather than the first fill.
    ShowAndPaint(f);
    for (auto _ : state)
        ShowAndPaint(f);
}

void CategoryRefillPainted(benchmark::State& state) {
    TListFixture& f = Fixture();
    f.Book->Tree().SelectCategory(kCategory);
    ShowAndPaint(f);
    for (auto _ : state)
        ShowAndPaint(f);
}

// "Liste" lays its items out in a grid as wide as the widest of the 100,000 names.
void RootRefillPaintedAsList(benchmark::State& state) {
    TListFixture& f = Fixture();
    f.Book->Tree().SelectRoot();
    // Switches the view to Liste; Details1 restores Details at the end for the benchmarks that
    // follow.
    f.Main->Liste1->trigger();
    ShowAndPaint(f);
    for (auto _ : state)
        ShowAndPaint(f);
    f.Main->Details1->trigger();
    QApplication::processEvents();
}

void RootRefill(benchmark::State& state) {
    TListFixture& f = Fixture();
    f.Book->Tree().SelectRoot();
    Show(f);
    for (auto _ : state)
        Show(f);
    state.counters["rows"] = f.Book->List().RowCount();
}

void CategoryRefill(benchmark::State& state) {
    TListFixture& f = Fixture();
    f.Book->Tree().SelectCategory(kCategory);
    Show(f);
    for (auto _ : state)
        Show(f);
    state.counters["rows"] = f.Book->List().RowCount();
}

void SortKeys(benchmark::State& state, bool share) {
    TListFixture& f = Fixture();
    const std::vector<QCollatorSortKey>& keys = share ? f.ShareKeys : f.AllKeys;
    for (auto _ : state) {
        state.PauseTiming();
        // The copy is untimed, so each iteration sorts the same unsorted keys; sorting in place
        // would leave later iterations an already sorted vector.
        std::vector<QCollatorSortKey> work = keys;
        state.ResumeTiming();
        std::sort(work.begin(), work.end());
        benchmark::DoNotOptimize(work.data());
    }
    state.counters["rows"] = static_cast<double>(keys.size());
}

// Painting the list's viewport once, all 100,000 addresses in Details, under one style.
void PaintUnderStyle(benchmark::State& state, int style) {
    TListFixture& f = Fixture();
    f.Book->Tree().SelectRoot();
    ShowAndPaint(f);
    // The style is set after the fill, and the events are processed, so the window is laid out
    // before the timed loop; repaint paints at once, without queuing.
    f.Main->SetStyle(style, QStringLiteral("Tahoma"));
    QApplication::processEvents();
    QWidget* viewport = f.Main->LV->CurrentView()->viewport();
    for (auto _ : state)
        viewport->repaint();
    // Back to the standard style, so later benchmarks paint under it.
    f.Main->SetStyle(psStandard, QStringLiteral("Tahoma"));
    QApplication::processEvents();
}

// SetStyle between two schemes and back, and the window lays itself out and paints,
// with the whole book shown or with an empty window of the same size.
void SetStyleTwice(benchmark::State& state, bool withBook) {
    TListFixture& f = Fixture();
    // Made once and kept for both SetStyle runs, at the same size as the book's window.
    static TMain* empty = [] {
        auto* window = new TMain;
        window->resize(1000, 700);
        window->show();
        QApplication::processEvents();
        return window;
    }();
    TMain& window = withBook ? *f.Main : *empty;
    if (withBook) {
        f.Book->Tree().SelectRoot();
        ShowAndPaint(f);
    }
    for (auto _ : state) {
        // Switches twice per iteration, processing events after each, so the layout and painting
        // after both switches are timed.
        window.SetStyle(psOffice2003blue, QStringLiteral("Tahoma"));
        QApplication::processEvents();
        window.SetStyle(psOffice2010black, QStringLiteral("Tahoma"));
        QApplication::processEvents();
    }
    window.SetStyle(psStandard, QStringLiteral("Tahoma"));
    QApplication::processEvents();
}

// Style numbers passed to SetStyle, with 2 first; the summary uses style 2 as the baseline.
constexpr int kPaintStyles[] = {2, 0, 1, 3, 4, 5, 6, 7};

} // namespace

void RegisterListBenchmarks(int repetitions) {
    const std::pair<const char*, std::function<void(benchmark::State&)>> runs[] = {
        {"ListShow/RootFirstFill", RootFirstFill},
        {"ListShow/RootRefill", RootRefill},
        {"ListShow/CategoryRefill", CategoryRefill},
        {"ListShow/RootRefillAfterChange", RootRefillAfterChange},
        {"ListShow/RootRefillPainted", RootRefillPainted},
        {"ListShow/CategoryRefillPainted", CategoryRefillPainted},
        {"ListShow/RootRefillPaintedAsList", RootRefillPaintedAsList},
        {"ListShow/SortKeys", [](benchmark::State& s) { SortKeys(s, false); }},
        {"ListShow/SortKeysShare", [](benchmark::State& s) { SortKeys(s, true); }},
    };
    for (const auto& [name, fn] : runs)
        benchmark::RegisterBenchmark(name, fn)
            ->Iterations(5)
            ->Repetitions(repetitions)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    // Named by the style's number, such as Style/Paint/5; the summary looks them up by the same
    // names.
    for (int style : kPaintStyles)
        benchmark::RegisterBenchmark(("Style/Paint/" + std::to_string(style)).c_str(),
                                     [style](benchmark::State& s) { PaintUnderStyle(s, style); })
            ->Iterations(20)
            ->Repetitions(repetitions)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    for (const bool withBook : {false, true})
        benchmark::RegisterBenchmark(
            withBook ? "Style/SetStyle/Book" : "Style/SetStyle/Empty",
            [withBook](benchmark::State& s) { SetStyleTwice(s, withBook); })
            ->Iterations(10)
            ->Repetitions(repetitions)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
}

void PrintListSummary(const std::function<double(const std::string&)>& best) {
    std::printf("\nAddress list, %d addresses in %d categories, details (window shown, "
                "offscreen; ShowLV alone unless painted)\n\n",
                kAddresses, kCategories);
    std::printf("%-26s %10s %8s  %s\n", "", "real ms", "x sort", "target <= 2.0 x");
    // When target is false the ratio is printed for information only; when true it is checked
    // against 2.0.
    const auto line = [&](const char* name, const char* baseline, bool target) {
        const double t = best(std::string("ListShow/") + name);
        const double b = best(std::string("ListShow/") + baseline);
        if (t == 0 || b == 0) {
            std::printf("%-26s (not run)\n", name);
            return;
        }
        // A refill of 0.090 s against a sort of 0.050 s prints 90.00 and 1.80, which is ok.
        std::printf("%-26s %10.2f %8.2f  %s\n", name, t * 1e3, t / b,
                    target ? (t / b <= 2.0 ? "ok" : "MISSED") : "(for information)");
    };
    // Baselines print even when they did not run, showing 0.00.
    const auto base = [&](const char* name) {
        const double t = best(std::string("ListShow/") + name);
        std::printf("%-26s %10.2f\n", name, t * 1e3);
    };
    base("SortKeys");
    base("SortKeysShare");
    line("RootRefill", "SortKeys", true);
    line("CategoryRefill", "SortKeysShare", true);
    line("RootFirstFill", "SortKeys", false);
    line("RootRefillAfterChange", "SortKeys", false);
    line("RootRefillPainted", "SortKeys", false);
    line("CategoryRefillPainted", "SortKeysShare", false);

    // Without style 2 the ratios have no divisor, so the whole style table is left out.
    const double standard = best("Style/Paint/2");
    if (standard > 0) {
        std::printf("\nStyles, the list viewport painted once with %d addresses in Details\n\n",
                    kAddresses);
        std::printf("%-26s %10s %8s  %s\n", "", "real ms", "x Std", "target <= 1.2 x");
        for (int style : kPaintStyles) {
            const double t = best("Style/Paint/" + std::to_string(style));
            std::printf("%-26s %10.3f %8.2f  %s\n", ("Paint/" + std::to_string(style)).c_str(),
                        t * 1e3, t / standard,
                        style == 2 ? "(baseline)" : (t / standard <= 1.2 ? "ok" : "MISSED"));
        }
    }
    const double empty = best("Style/SetStyle/Empty");
    const double book = best("Style/SetStyle/Book");
    // Both SetStyle runs are needed for the ratio; with the book, a switch may take at most 1.5
    // times as long as with the empty window.
    if (empty > 0 && book > 0) {
        std::printf("\n%-26s %10s %8s  %s\n", "SetStyle twice, laid out", "real ms", "x empty",
                    "target <= 1.5 x");
        std::printf("%-26s %10.2f\n", "Empty window", empty * 1e3);
        std::printf("%-26s %10.2f %8.2f  %s\n", "With the book", book * 1e3, book / empty,
                    book / empty <= 1.5 ? "ok" : "MISSED");
    }
}

} // namespace vindera::bench
