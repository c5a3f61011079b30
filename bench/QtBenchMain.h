// The main function of a benchmark that needs a Qt application: the widgets
// on the offscreen platform unless another is asked for. `run` runs the
// benchmarks (benchmark::RunSpecifiedBenchmarks, with whatever they share set
// up around it) while the application exists.
#pragma once

#include <QApplication>

#include <benchmark/benchmark.h>

#include <functional>

inline int RunQtBenchmarks(int argc, char** argv, const std::function<void()>& run = [] { benchmark::RunSpecifiedBenchmarks(); })
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    run();
    benchmark::Shutdown();
    return 0;
}
