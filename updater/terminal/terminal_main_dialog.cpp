/*
 * Runs the main dialog as terminal text. RunModal opens it and offers menu choices until it ends,
 * while ShowModeless only opens it and leaves each later choice to Pump, which the front end's
 * message loop calls. Versions and details are printed at once. Status and bar values are kept in
 * fields and drawn as progress lines only while the dialog is active. On construction the dialog
 * registers itself with the front end as main dialog and Ctrl-C target, and it clears both on
 * destruction.
 */
#include "updater/terminal/terminal_main_dialog.h"

#include "updater/app/updater_app.h"
#include "updater/terminal/terminal_front_end.h"

namespace pendrel::terminal {
namespace {

constexpr std::uint32_t kCurrentLabel = 141;
constexpr std::uint32_t kUpgradeLabel = 142;
constexpr std::uint32_t kShowDetailsText = 143;
constexpr std::uint32_t kFormatBoxText = 145;
constexpr std::uint32_t kStartText = 146;
constexpr std::uint32_t kCloseText = 147;
constexpr std::uint32_t kCurrentGroup = 148;
constexpr std::uint32_t kUpgradeGroup = 151;
constexpr std::uint32_t kChipLabel = 153;

std::wstring plain(std::wstring text) {
  std::wstring out;
  for (wchar_t c : text)
    if (c != L'&') out += c;
  return out;
}

std::wstring lower(std::wstring s) {
  for (wchar_t& c : s)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c + 32);
  return s;
}

}  // namespace

TerminalMainDialog::TerminalMainDialog(CUpdaterApp& app, TerminalFrontEnd& frontEnd)
    : KvMainDialog(app), m_frontEnd(frontEnd) {
  m_frontEnd.SetMainDialog(this);
  m_frontEnd.SetCancelTarget([this] { OnCancel(); });
}

TerminalMainDialog::~TerminalMainDialog() {
  m_frontEnd.SetMainDialog(nullptr);
  m_frontEnd.SetCancelTarget(nullptr);
}

void TerminalMainDialog::open() {
  OnInitDialog();
}

void TerminalMainDialog::RunModal() {
  m_modal = true;
  open();
  while (!IsEnded()) menu();
}

void TerminalMainDialog::ShowModeless() {
  m_modal = false;
  open();
}

bool TerminalMainDialog::Pump() {
  // Once ended, a modal dialog still reports true and a modeless one false, which tells the loop
  // it is gone.
  if (IsEnded()) return m_modal;
  // No menu is offered during a modal run, while IsActive() is true, or when a pump is reached
  // while a menu choice is still being handled.
  if (m_modal || IsActive() || m_inMenu) return true;
  menu();
  return !IsEnded();
}

void TerminalMainDialog::menu() {
  m_inMenu = true;
  TerminalConsole& console = m_frontEnd.Console();
  std::wstring box = IsFormatChecked() ? L"[x] " : L"[ ] ";
  console.Print(box + plain(m_app.String(kFormatBoxText)));
  std::wstring prompt = L"s) " + plain(m_app.String(kStartText)) + L"   f) " + plain(m_app.String(kFormatBoxText)) +
                        L"   d) " + plain(m_app.String(kShowDetailsText)) + L"   c) " +
                        plain(m_app.String(kCloseText)) + L"\n> ";
  std::optional<std::wstring> answer = console.Ask(prompt);
  // Ctrl-C pressed while waiting, or end of input, cancels the dialog.
  if (console.TakeInterrupt() || !answer) {
    OnCancel();
  } else {
    // Answers are lowercased but not trimmed, so "s " matches nothing; an unrecognised answer does
    // nothing and the next menu call asks again.
    std::wstring a = lower(*answer);
    if (a == L"s")
      OnStart();
    else if (a == L"f")
      OnFormatCheck(!IsFormatChecked());
    else if (a == L"d")
      OnShowDetails();
    else if (a == L"c" || a == L"q")
      OnClose();
  }
  m_inMenu = false;
}

void TerminalMainDialog::showStatusText(const std::wstring& text) {
  m_status = text;
  // A non-empty text starts a new progress line at the next draw; an empty one stops drawing
  // altogether.
  m_newTask = !text.empty();
}

void TerminalMainDialog::showTaskBar(std::int32_t position, std::int32_t range) {
  m_taskPosition = position;
  m_taskRange = range;
  // An empty bar comes just before the next task's text: the line is drawn
  // with that text, not once more with the finished task's.
  if (position != 0) drawProgress();
}

void TerminalMainDialog::showOverallBar(std::int32_t position, std::int32_t range) {
  m_overallPosition = position;
  m_overallRange = range;
  drawProgress();
}

void TerminalMainDialog::drawProgress() {
  if (!IsActive() || m_status.empty()) return;
  m_frontEnd.Console().Progress(m_status, m_taskPosition, m_taskRange, m_overallPosition, m_overallRange, m_newTask);
  // Later draws for the same text only update that line.
  m_newTask = false;
}

void TerminalMainDialog::showVersions(const std::wstring& current, const std::wstring& upgrade) {
  std::wstring head = m_title.empty() ? L"" : L"== " + m_title + L" ==\n";
  m_frontEnd.Console().Print(head + plain(m_app.String(kCurrentLabel)) + L" " + current + L"\n" +
                             plain(m_app.String(kUpgradeLabel)) + L" " + upgrade);
  // The title is printed once, as a heading above the first versions shown after it was set.
  m_title.clear();
}

void TerminalMainDialog::showDetails(const KvDeviceDetails& details) {
  std::wstring text = L"== " + details.caption + L" ==\n";
  text += m_app.String(kCurrentGroup) + L" / " + m_app.String(kUpgradeGroup) + L"\n";
  for (const KvDeviceDetails::Row& row : details.rows)
    text += L"  " + row.name + L": " + row.current + L" / " + row.upgrade + L"  " + row.path + L"\n";
  if (details.showChip) text += m_app.String(kChipLabel) + L": " + details.chipRevision;
  m_frontEnd.Console().Print(text);
}

}  // namespace pendrel::terminal
