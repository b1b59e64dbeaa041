// Switching between two full data sets (SpeedButton1Click) and showing a data set from the
// store (loadDataSetView), each timed on its own; reports the median and the worst time.
#include "app/program.h"
#include "core/main.h"
#include "platform/testing.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

// Data sets 0 and 1 with all sixteen data fields defined, switched on and laid out (20 cells
// each, in different places), and the date and time fields on.
void fillTwoDataSets() {
    for (int d = 0; d < 2; ++d)
        for (int i = 0; i < DATA_FIELD_COUNT; ++i) {
            const int first = d == 0 ? i * 20 : 600 - (i + 1) * 20;
            config.storeVarType[i][d] = i % 2;
            config.storeConversion[i][d] = 0;
            config.storeLength[i][d] = 20;
            config.storeEnabled[i][d] = 1;
            config.storePlaced[i][d] = 1;
            config.storeStartCell[i][d] = first + 1;
            config.storeRow[i][d] = first / SCREEN_COLUMNS + 1;
            config.storeColumn[i][d] = first % SCREEN_COLUMNS + 1;
            config.storeDescription[i][d] = "Feld " + IntToStr(i + 1) + (d ? " B" : " A");
            for (int k = first; k < first + 20; ++k) config.cellMap[k][d] = i + 1;
        }
    for (int i : {DATE_FIELD, TIME_FIELD}) {
        const int first = i == DATE_FIELD ? 600 : 620;
        config.storeEnabled[i][0] = config.storePlaced[i][0] = 1;
        config.storeLength[i][0] = 8;
        config.storeStartCell[i][0] = first + 1;
        for (int d = 0; d < DATA_SET_COUNT; ++d)
            for (int k = first; k < first + 8; ++k) config.cellMap[k][d] = i + 1;
    }
    for (int i = 0; i < DATA_FIELD_COUNT; ++i) {
        config.fieldVarType[i] = config.storeVarType[i][0];
        config.fieldPlaced[i] = 1;
        Form1->confButtons[i]->Enabled = true;
        Form1->fieldCheckBoxes[i]->Enabled = true;
    }
    for (TSpeedButton* b : Form1->dataSetButtons) b->Enabled = true;
    Form1->loadDataSetView();
}

void report(benchmark::State& state, std::vector<double>& microseconds) {
    std::sort(microseconds.begin(), microseconds.end());
    state.counters["median_us"] = microseconds[microseconds.size() / 2];
    state.counters["p99_us"] = microseconds[microseconds.size() * 99 / 100];
    state.counters["worst_us"] = microseconds.back();
}

template <class F> double timeOnce(F&& f) {
    auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

void BM_DataSetSwitch(benchmark::State& state) {
    std::vector<double> samples;
    int next = 1;
    for (auto _ : state) {
        double us = timeOnce([&] { Form1->dataSetButtons[next]->userClick(); });
        state.SetIterationTime(us / 1e6);
        samples.push_back(us);
        next = 1 - next;
    }
    if (Form1->SpeedButton1->Tag != 1 - next ||
        config.fieldDescription[0] != (next ? "Feld 1 A" : "Feld 1 B"))
        state.SkipWithError("the switch did not show the other data set");
    report(state, samples);
}
BENCHMARK(BM_DataSetSwitch)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

// Alternates the current data set so that every load recolours the cells and renames the boxes.
void BM_LoadDataSetView(benchmark::State& state) {
    std::vector<double> samples;
    for (auto _ : state) {
        Form1->SpeedButton1->Tag = 1 - Form1->SpeedButton1->Tag;
        double us = timeOnce([] { Form1->loadDataSetView(); });
        state.SetIterationTime(us / 1e6);
        samples.push_back(us);
    }
    report(state, samples);
}
BENCHMARK(BM_LoadDataSetView)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // An empty working folder: no start-up configuration, no language file.
    auto folder = std::filesystem::temp_directory_path() / "vkm-bench-data-set-switch";
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);

    createApplicationObjects();
    Application->Initialize();
    platform::testing::DialogRecorder::instance().install();
    createProgramWindows();
    Form1->Show(); // as in the program: the main window and its controls have their widgets
    fillTwoDataSets();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Application->destroyForms();
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::filesystem::remove_all(folder);
    return 0;
}
