#pragma once

#include <QNetworkReply>
#include <QString>
#include <exception>
#include <string>

#include "app/data/api/api_response.h"

// Failures of the cloud API. Their text is read from the string table when
// it is asked for, so it follows the interface language of that moment.
class ApiException : public std::exception {
public:
    virtual QString text() const = 0;
    const char* what() const noexcept override;

private:
    mutable std::string what_;
};

class ApiExceptionMessage : public ApiException {
public:
    explicit ApiExceptionMessage(QString message) : message(std::move(message)) {}
    QString text() const override { return message; }
    QString message;
};

class NoInternetConnection : public ApiException {
public:
    QString text() const override;
};

class InternalServerError : public ApiException {
public:
    QString text() const override;
};

// A request that got no answer (it timed out, or its connection failed)
// while the cloud still answers the probe. Reads as the server's error;
// callers that must not wait out one more such request tell it apart.
class NoAnswer : public InternalServerError {};

class EmptyBadResponse : public ApiException {
public:
    QString text() const override;
};

// An answer the client cannot read: a success whose body does not parse as
// the JSON its Content-Type names (malformed, cut short, nested too deep), or
// any answer larger than the client accepts. Carries the generic error text.
class UnreadableAnswer : public ApiException {
public:
    QString text() const override;
};

// A 401 answer; the text is its JSON "message", else the generic error text.
class UnAuthorized : public ApiException {
public:
    explicit UnAuthorized(ApiResponse response) : response(std::move(response)) {}
    QString text() const override;
    ApiResponse response;
};

// The tenant refused an enrolment because it has no free device.
class MaxRegisterDevice : public std::exception {
public:
    const char* what() const noexcept override { return "Maximum number of devices reached"; }
};

// A transport failure passed on as it came: connection refused, host not
// found, TLS failure, a cancel. Not an ApiException.
class NetworkFailure : public std::exception {
public:
    NetworkFailure(QNetworkReply::NetworkError error, QString message, bool timedOut = false);
    const char* what() const noexcept override { return what_.c_str(); }
    QNetworkReply::NetworkError error;
    QString message;
    // Our own inactivity time-out or whole-request deadline ended the
    // request (Qt reports either as a cancel).
    bool timedOut;
    // For the log line: never headers or body.
    QByteArray method;
    QString path;

private:
    std::string what_;
};

// The cloud settings do not allow a request (for example a base URL that
// would send the token in clear text).
class CloudConfigurationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The failure for an answer an API service does not accept: its text
// "message", else the fallback (the generic error text when none is given).
ApiExceptionMessage refusedAnswer(const ApiResponse& response, const QString& fallback = {});
