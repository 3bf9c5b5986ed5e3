#pragma once
// The answer to a yes/no question, the one type every asker returns (the host's Ask, the
// shell's prompts, the question box, the askers handed to file operations and frames).
//
// Its code is the one stored and compared in old places: 6 Yes, 7 No. Anything that is not
// a Yes becomes No, so a question closed with Escape or the window's close box, or an asker
// that gives some other code, never lets a destructive action go on.
class TAnswer {
public:
    enum Value : int { Yes = 6, No = 7 };

    constexpr TAnswer(Value v = No) : m_value(v == Yes ? Yes : No) {}
    // From a dialog or stored code: 6 is Yes, every other code No.
    constexpr TAnswer(int code) : m_value(code == Yes ? Yes : No) {}

    constexpr bool IsYes() const { return m_value == Yes; }
    constexpr bool IsNo() const { return m_value != Yes; }
    // The code, 6 or 7 (for askers and tests that still speak in codes).
    constexpr operator int() const { return m_value; }

private:
    Value m_value;
};
