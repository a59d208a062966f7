#pragma once

#include <QString>
#include <exception>
#include <string>

// A business rule was broken; `message` is already in the interface language
// and is what the user sees.
class MyException : public std::exception {
public:
    explicit MyException(QString message)
        : message(std::move(message)), utf8_(this->message.toStdString()) {}
    const char* what() const noexcept override { return utf8_.c_str(); }

    QString message;

private:
    std::string utf8_;
};
