/*
 * Gives the cloud failures their wording, from the string table or the answer's own message.
 */
#include "app/data/api/exceptions.h"

#include "app/core/i18n/locale_settings.h"

const char* ApiException::what() const noexcept {
    // Stored in the object so that the returned pointer outlives this call; the next what()
    // replaces it.
    what_ = text().toStdString();
    return what_.c_str();
}

QString NoInternetConnection::text() const {
    return t.main.noInternetConnection;
}
QString InternalServerError::text() const {
    return t.main.somethingErrorTryAgain;
}
QString EmptyBadResponse::text() const {
    return t.main.errorOccurredSomethingErrorTryAgain;
}
QString UnreadableAnswer::text() const {
    return t.main.somethingErrorTryAgain;
}

QString UnAuthorized::text() const {
    return responseMessage(response).value_or(t.main.somethingErrorTryAgain);
}

// what_ is built from this->message because the parameter of that name has already been moved
// from.
NetworkFailure::NetworkFailure(QNetworkReply::NetworkError error, QString message, bool timedOut)
    : error(error),
      message(std::move(message)),
      timedOut(timedOut),
      what_(this->message.toStdString()) {}

ApiExceptionMessage refusedAnswer(const ApiResponse& response, const QString& fallback) {
    return ApiExceptionMessage(responseMessage(response).value_or(
        fallback.isEmpty() ? t.main.somethingErrorTryAgain : fallback));
}
