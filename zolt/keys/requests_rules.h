// Key requests' text work: the mailer macro and the certification form. No
// Win32 call here.
#pragma once
#include <string>
#include <vector>

// Every "XXXXXXXX" of the macro replaced by the key ID.
std::string SubstituteKeyId(const std::string &macro, const std::string &keyId);

// The certification form's eight pairs: labels and fields in the order of the
// keys Line1 to Line8.
struct CertificationPair {
    int label;
    int field;
};
extern const CertificationPair CertificationPairs[8];

// The pairs shown for the values of Line1 to Line8 (index 0 to 7): those with a
// value, in order.
std::vector<int> ShownCertificationPairs(const std::vector<std::string> &lineValues);

// One typed line of the form: the label, five blanks, the field's text and
// {ENTER}, each text cut to 78 characters.
std::string CertificationLine(const std::string &label, const std::string &field);

// The keystroke sender's text for a result code.
const char *KeySenderErrorText(int code);
