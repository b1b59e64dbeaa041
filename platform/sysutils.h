// Exceptions and the number/text helpers the program converts its input with.
#pragma once

#include "platform/text.h"

#include <exception>

class Exception : public std::exception {
public:
    explicit Exception(String message) : Message(std::move(message)) {}
    const char* what() const noexcept override { return Message.c_str(); }
    String Message;
};

class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// Decimal with optional sign, or hexadecimal after "$" or "0x"; leading blanks are skipped,
// nothing may follow. Values outside 32 bits do not convert.
bool TryStrToInt(const String& text, int& value);
int StrToInt(const String& text); // throws EConvertError "''text'' ist kein gültiger Integer-Wert"
int StrToIntDef(const String& text, int fallback);
String IntToStr(long long value);
String IntToHex(long long value, int digits); // upper case, at least `digits` digits
String Trim(const String& text);
