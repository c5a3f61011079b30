#include "shell/uRunQuest.h"

#include "core/uUtils.h"

#include <filesystem>
#include <fstream>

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

std::vector<std::string> SplitRunOptions(std::string_view options)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false; // a quote pair makes a word even when it is empty
    const auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    size_t i = 0;
    while (i < options.size()) {
        const char c = options[i];
        if (isBlank(c)) {
            if (inWord)
                words.push_back(std::move(word));
            word.clear();
            inWord = false;
            ++i;
        } else if (c == '\'') {
            inWord = true;
            const size_t end = options.find('\'', i + 1);
            const size_t stop = end == std::string_view::npos ? options.size() : end;
            word.append(options.substr(i + 1, stop - i - 1));
            i = stop == options.size() ? stop : stop + 1;
        } else if (c == '"') {
            inWord = true;
            ++i;
            while (i < options.size() && options[i] != '"') {
                if (options[i] == '\\' && i + 1 < options.size()
                    && std::string_view("\\\"$`").find(options[i + 1]) != std::string_view::npos) {
                    word += options[i + 1];
                    i += 2;
                } else {
                    word += options[i++];
                }
            }
            if (i < options.size())
                ++i; // the closing quote
        } else if (c == '\\') {
            inWord = true;
            if (i + 1 < options.size())
                word += options[i + 1];
            i += 2;
        } else {
            inWord = true;
            word += c;
            ++i;
        }
    }
    if (inWord)
        words.push_back(std::move(word));
    return words;
}

TRunCommand RunCommandArguments(std::string_view interpreter, std::string_view options,
                                std::string_view target)
{
    TRunCommand command;
    command.Program = Trim(interpreter);
    command.Arguments = SplitRunOptions(options);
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

bool IsRunnableFile(const std::string& path)
{
    const std::filesystem::path file(path);
    std::string suffix = file.extension().string();
    for (char& c : suffix)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (suffix == ".desktop")
        return true;
    // Only a regular file is read (a pipe would never answer).
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        return true;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return true;
    char head[4] = {};
    in.read(head, sizeof head);
    const std::streamsize got = in.gcount();
    if (got >= 2 && head[0] == '#' && head[1] == '!')
        return true;
    return got == 4 && head[0] == '' && head[1] == 'E' && head[2] == 'L' && head[3] == 'F';
}

std::string RunTarget(std::string_view projectMainFile, std::string_view activeFileName)
{
    std::string mainFile = Trim(projectMainFile);
    if (RunFileExists(mainFile))
        return mainFile;
    return std::string(activeFileName);
}
