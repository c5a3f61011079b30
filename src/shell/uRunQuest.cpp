#include "shell/uRunQuest.h"

#include "core/uUtils.h"

#include <filesystem>

void PrintTo(const TRunCommand& command, std::ostream* os)
{
    *os << "\"" << command.Program << "\" [";
    for (size_t i = 0; i < command.Arguments.size(); ++i)
        *os << (i ? ", \"" : "\"") << command.Arguments[i] << "\"";
    *os << "]";
}

std::string RunOptionsPrefix(std::string_view options)
{
    std::string prefix = Trim(options);
    if (!prefix.empty())
        prefix += ' ';
    return prefix;
}

std::string RunCommandLine(std::string_view interpreter, std::string_view options,
                           std::string_view target)
{
    return Trim(interpreter) + " " + RunOptionsPrefix(options) + std::string(target);
}

TRunCommand RunCommandArguments(std::string_view interpreter, std::string_view options,
                                std::string_view target)
{
    TRunCommand command;
    command.Program = Trim(interpreter);
    const auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    size_t i = 0;
    while (i < options.size()) {
        while (i < options.size() && isBlank(options[i]))
            ++i;
        const size_t start = i;
        while (i < options.size() && !isBlank(options[i]))
            ++i;
        if (i > start)
            command.Arguments.emplace_back(options.substr(start, i - start));
    }
    command.Arguments.emplace_back(target);
    return command;
}

bool RunFileExists(const std::string& path)
{
    if (path.empty())
        return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

std::string RunTarget(std::string_view projectMainFile, std::string_view activeFileName)
{
    std::string mainFile = Trim(projectMainFile);
    if (RunFileExists(mainFile))
        return mainFile;
    return std::string(activeFileName);
}
