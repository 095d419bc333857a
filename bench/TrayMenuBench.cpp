/*
 * Times the tray menu of a generated book with kAddresses addresses in kCategories categories,
 * each run set beside a simpler baseline. One fixture, made on first use and never freed, holds
 * several things: the book, its categories in list order, pointers to all addresses, a name order
 * whose keys were made by one sort, the captions of the addresses in category kCategory, and a
 * menu already rebuilt once. PrintTrayMenuSummary compares Rebuild with SortReadyKeys and
 * FillSubmenu with BareMenuActions, taking each best real time through a callback.
 */
#include "TrayMenuBench.h"

#include "BenchApp.h"
#include "GeneratedBook.h"

#include "mainwindow/TrayMenu.h"
#include "model/NameOrder.h"

#include <QApplication>
#include <QMenu>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace vindera::bench {

namespace {

constexpr int kAddresses = 100000;
constexpr int kCategories = 20;
constexpr std::int32_t kCategory = 3; // the submenu filled

struct TTrayFixture {
    TTrayFixture() : Generated(MakeBook(kAddresses, kCategories)) {
        // TreeOrder keeps the category list's own order. Captions collects, in list order, what
        // TrayAddressCaption gives through MenuLiteral, and only for addresses in kCategory;
        // BareMenuActions uses these captions.
        for (TCatEntry& cat : *Generated.Project.CatList)
            TreeOrder.append(&cat);
        for (TAddressEntry& entry : *Generated.Project.AddressList) {
            All.append(&entry);
            if (entry.CategoryId == kCategory)
                Captions.append(MenuLiteral(TrayAddressCaption(entry)));
        }
        Order.Sort(All); // keys made once, as after the first rebuild
        // One rebuild here, so CategoryMenus holds submenus before any benchmark looks one up.
        Menu.Rebuild(Generated.Project, TreeOrder);
    }

    TGeneratedBook Generated;
    QVector<TCatEntry*> TreeOrder;
    QVector<TAddressEntry*> All;
    QStringList Captions;
    TNameOrder Order;
    TTrayMenu Menu;
};

TTrayFixture& Fixture() {
    // The application object is made first. The fixture is allocated once and never deleted, so
    // its menus are not destroyed at exit.
    static TTrayFixture* fixture = [] {
        EnsureWidgetApplication();
        return new TTrayFixture;
    }();
    return *fixture;
}

// Finds the submenu by position, counting categories in TreeOrder up to kCategory. QList::value
// gives null for an index out of range, and nullptr comes back if no category has that id.
QMenu* CategoryMenu(TTrayFixture& f) {
    const QList<QMenu*> menus = f.Menu.CategoryMenus();
    int index = 0;
    for (const TCatEntry* cat : f.TreeOrder) {
        if (cat->CatId == kCategory)
            return menus.value(index);
        ++index; // every generated category holds addresses
    }
    return nullptr;
}

void Rebuild(benchmark::State& state) {
    TTrayFixture& f = Fixture();
    for (auto _ : state)
        f.Menu.Rebuild(f.Generated.Project, f.TreeOrder);
    state.counters["submenus"] = f.Menu.CategoryMenus().size();
}

// The copy of All is made with the clock paused, so only sorting a vector in list order is timed,
// with the keys Order already holds.
void SortReadyKeys(benchmark::State& state) {
    TTrayFixture& f = Fixture();
    for (auto _ : state) {
        state.PauseTiming();
        QVector<TAddressEntry*> work = f.All;
        state.ResumeTiming();
        f.Order.Sort(work);
        benchmark::DoNotOptimize(work.data());
    }
    state.counters["rows"] = f.All.size();
}

// Each iteration rebuilds the menu untimed and looks the submenu up again, then times only the
// filling of that one submenu.
void FillSubmenu(benchmark::State& state) {
    TTrayFixture& f = Fixture();
    for (auto _ : state) {
        state.PauseTiming();
        f.Menu.Rebuild(f.Generated.Project, f.TreeOrder);
        QMenu* menu = CategoryMenu(f);
        state.ResumeTiming();
        f.Menu.FillCategoryMenu(menu);
    }
    // The count of actions in the submenu after the last fill.
    state.counters["items"] = CategoryMenu(f)->actions().size();
}

// Baseline for FillSubmenu: one QAction per caption, parented to a bare menu and added in a single
// call. Creating and destroying the menu are paused out; deleting the menu also deletes the
// actions, as they are its Qt children.
void BareMenuActions(benchmark::State& state) {
    TTrayFixture& f = Fixture();
    for (auto _ : state) {
        state.PauseTiming();
        auto menu = std::make_unique<QMenu>();
        state.ResumeTiming();
        QList<QAction*> actions;
        actions.reserve(f.Captions.size());
        for (const QString& caption : f.Captions)
            actions.append(new QAction(caption, menu.get()));
        menu->addActions(actions);
        state.PauseTiming();
        menu.reset();
        state.ResumeTiming();
    }
    state.counters["items"] = f.Captions.size();
}

} // namespace

void RegisterTrayMenuBenchmarks(int repetitions) {
    const std::pair<const char*, void (*)(benchmark::State&)> runs[] = {
        {"TrayMenu/Rebuild", Rebuild},
        {"TrayMenu/SortReadyKeys", SortReadyKeys},
        {"TrayMenu/FillSubmenu", FillSubmenu},
        {"TrayMenu/BareMenuActions", BareMenuActions},
    };
    // Every tray benchmark runs five iterations per repetition, timed in wall-clock time.
    for (const auto& [name, fn] : runs)
        benchmark::RegisterBenchmark(name, fn)
            ->Iterations(5)
            ->Repetitions(repetitions)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
}

// Prints the two baselines, then each run with its ratio to its baseline: Rebuild must stay within
// 2.0 x SortReadyKeys, FillSubmenu within 3.0 x BareMenuActions. For example, 12 ms against 8 ms
// gives 1.50, ok. A time of 0 prints (not run).
void PrintTrayMenuSummary(const std::function<double(const std::string&)>& best) {
    std::printf("\nTray menu, %d addresses in %d categories (offscreen)\n\n", kAddresses,
                kCategories);
    std::printf("%-18s %10s %8s  %s\n", "", "real ms", "ratio", "target");
    const auto line = [&](const char* name, const char* baseline, double target) {
        const double t = best(std::string("TrayMenu/") + name);
        const double b = best(std::string("TrayMenu/") + baseline);
        if (t == 0 || b == 0) {
            std::printf("%-18s (not run)\n", name);
            return;
        }
        std::printf("%-18s %10.2f %8.2f  <= %.1f x %s: %s\n", name, t * 1e3, t / b, target,
                    baseline, t / b <= target ? "ok" : "MISSED");
    };
    const auto base = [&](const char* name) {
        const double t = best(std::string("TrayMenu/") + name);
        if (t != 0)
            std::printf("%-18s %10.2f\n", name, t * 1e3);
    };
    base("SortReadyKeys");
    base("BareMenuActions");
    line("Rebuild", "SortReadyKeys", 2.0);
    line("FillSubmenu", "BareMenuActions", 3.0);
}

} // namespace vindera::bench
