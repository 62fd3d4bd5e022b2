// The start of every windowed program of the kit: the machine, the
// program's identity, its listing in the process snapshot, the toolkit's
// application with fonts for the machine's language, and the interaction
// seam for people.
#pragma once

#include <QApplication>
#include <memory>
#include <string>

namespace ui {

struct ProgramIdentity {
  std::string name;     // "Virelo": as the machine lists it
  std::string exeFile;  // "Virelo.exe": as the process snapshot shows it
};

// The application, or nullptr (with the reason on stderr) when the machine
// asked for cannot be used.
std::unique_ptr<QApplication> StartApplication(int& argc, char** argv, const ProgramIdentity& identity);

// The font family the windows use for the machine's code page: a CJK
// family for 932, 936, 949 and 950, else a Western one.
const char* DefaultFontFamily(unsigned codePage);

}  // namespace ui
