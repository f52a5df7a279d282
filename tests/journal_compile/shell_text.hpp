// What the journal checks share when they run a command and read what it
// wrote: a word quoted for the shell, a whole file, its lines.
#ifndef KELCORE_TESTS_JOURNAL_COMPILE_SHELL_TEXT_HPP
#define KELCORE_TESTS_JOURNAL_COMPILE_SHELL_TEXT_HPP

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

inline std::string Quote(const std::string &text) {
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

inline std::string ReadAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

#endif
