#pragma once
// A file's whole content as bytes, read or written in one call.
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace testsupport {

// Empty when the file cannot be read.
inline std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the file; a fixture that failed to land would make the test check nothing.
inline void WriteWholeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

}  // namespace testsupport
