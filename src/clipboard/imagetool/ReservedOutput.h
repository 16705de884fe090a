#pragma once

#include <string>

// The file a conversion writes: a temporary file beside the output name, moved onto that name
// only once complete. The converter reserves the name with an empty file first, so a name that
// holds anything else (another program's file, a link, a folder) is never replaced. The
// temporary file has no name until the commit, so a process killed before it leaves nothing.
// What goes wrong is said on standard error.
class ReservedOutput {
public:
    ReservedOutput() = default;
    ReservedOutput(const ReservedOutput&) = delete;
    ReservedOutput& operator=(const ReservedOutput&) = delete;
    // Removes the temporary file unless it was committed.
    ~ReservedOutput();

    // Checks the name and creates the temporary file; false when either fails.
    bool open(const std::string& path);
    // The temporary file's descriptor while open.
    int descriptor() const { return m_fd; }
    // Closes the file and moves it onto the name; false when it is empty or that fails.
    bool commit();

private:
    // The hidden name beside the output: ".NAME.XXXXXX".
    std::string temporaryPattern() const;
    // Links the unnamed file under a free hidden name.
    bool nameTemporary();

    std::string m_path;
    std::string m_temporary;
    std::string m_folder;
    int m_fd = -1;
    // Made with O_TMPFILE: named only at the commit.
    bool m_unnamed = false;
    bool m_committed = false;
};
