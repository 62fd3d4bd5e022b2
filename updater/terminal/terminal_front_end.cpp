/*
 * Presents the updater's messages, questions and windows on the terminal. ShowMessage prints each
 * box as a titled line and, for questions, keeps asking until a yes or no is recognised. The
 * Create methods hand out terminal windows that register themselves with this front end.
 * PumpMessages forwards a pending Ctrl-C to whichever window registered as cancel target, then
 * lets the main dialog, if any, take a menu turn.
 */
#include "updater/terminal/terminal_front_end.h"

#include "platform/win/system.h"
#include "updater/app/kv_own_strings.h"
#include "updater/terminal/terminal_main_dialog.h"
#include "updater/terminal/terminal_recovery_window.h"

namespace pendrel::terminal {
namespace {

constexpr std::uint32_t kYesString = 64;
constexpr std::uint32_t kNoString = 65;
constexpr std::uint32_t kErrorTitle = 67;
constexpr std::uint32_t kWarningTitle = 68;
constexpr std::uint32_t kInformationTitle = 69;
constexpr std::uint32_t kOptionTitle = 70;

// The button texts and titles are the program's own strings, in the
// language the platform gives the program.
std::wstring ownString(std::uint32_t id) {
  // A missing string gives an empty text, and every '&' is removed, so "&Yes" becomes "Yes".
  const wchar_t* s = OwnString(id, win::GetUserDefaultLangID());
  std::wstring text = s ? s : L"";
  std::wstring plain;
  for (wchar_t c : text)
    if (c != L'&') plain += c;
  return plain;
}

std::wstring lower(std::wstring s) {
  for (wchar_t& c : s)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c + 32);
  return s;
}

std::wstring trimmed(const std::wstring& s) {
  // Only spaces and tabs count, so "  yes\t" gives "yes" and a blank answer gives an empty string.
  std::size_t a = s.find_first_not_of(L" \t");
  if (a == std::wstring::npos) return {};
  return s.substr(a, s.find_last_not_of(L" \t") - a + 1);
}

}  // namespace

std::wstring KindTitle(int kind) {
  switch (kind) {
    case kKvError: return ownString(kErrorTitle);
    case kKvInformation: return ownString(kInformationTitle);
    case kKvWarning: return ownString(kWarningTitle);
    case kKvQuestion: return ownString(kOptionTitle);
    default: return {};
  }
}

int TerminalFrontEnd::ShowMessage(int kind, const std::wstring& text, const std::wstring& detail, win::HWND) {
  std::wstring box = L"[" + KindTitle(kind) + L"] " + text;
  if (!detail.empty()) box += L"\n    " + detail;
  m_console.Print(box);
  // Anything but a question returns 1 at once, without waiting for input.
  if (kind != kKvQuestion) return 1;
  std::wstring yes = ownString(kYesString), no = ownString(kNoString);
  for (;;) {
    std::optional<std::wstring> answer = m_console.Ask(L"(" + yes + L"/" + no + L") ");
    // End of input counts as no (7); an unrecognised answer asks again.
    if (!answer) return 7;
    std::wstring a = lower(trimmed(*answer));
    if (a == L"y" || a == L"yes" || a == lower(yes)) return 6;
    if (a == L"n" || a == L"no" || a == lower(no)) return 7;
  }
}

std::unique_ptr<KvRecoveryWindow> TerminalFrontEnd::CreateRecoveryWindow(CUpdaterApp& app) {
  return std::make_unique<TerminalRecoveryWindow>(app, *this);
}

std::unique_ptr<KvMainDialog> TerminalFrontEnd::CreateMainDialog(CUpdaterApp& app) {
  return std::make_unique<TerminalMainDialog>(app, *this);
}

bool TerminalFrontEnd::PumpMessages() {
  if (m_console.TakeInterrupt() && m_cancelTarget) m_cancelTarget();
  if (!m_mainDialog) return true;
  return m_mainDialog->Pump();
}

// A terminal session has no windows another instance could bring forward.
bool TerminalFrontEnd::BringWindowForward(const std::vector<std::wstring>&) { return false; }

}  // namespace pendrel::terminal
