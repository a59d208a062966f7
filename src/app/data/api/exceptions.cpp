#include "app/data/api/exceptions.h"

#include "helper/app_locale.h"

const char* ApiException::what() const noexcept {
    what_ = text().toStdString();
    return what_.c_str();
}

QString NoInternetConnection::text() const {
    return api_texts::noInternetConnection();
}
QString InternalServerError::text() const {
    return api_texts::somethingErrorTryAgain();
}
QString EmptyBadResponse::text() const {
    return api_texts::errorOccurredSomethingErrorTryAgain();
}

QString UnAuthorized::text() const {
    return responseMessage(response).value_or(api_texts::somethingErrorTryAgain());
}

NetworkFailure::NetworkFailure(QNetworkReply::NetworkError error, QString message, bool timedOut)
    : error(error),
      message(std::move(message)),
      timedOut(timedOut),
      what_(this->message.toStdString()) {}

// These follow the string table's keys of the same names; they move to the
// generated table when it is linked in.
namespace api_texts {
namespace {
QString pick(const char16_t* en, const char16_t* ar) {
    return QString::fromUtf16(isArabic() ? ar : en);
}
}  // namespace

QString somethingErrorTryAgain() {
    return pick(u"An error occurred, try again.", u"حدث خطأ، حاول مرة أخرى.");
}
QString errorOccurredSomethingErrorTryAgain() {
    return pick(u"An error occurred, try again.", u"حدث خطأ، حاول مرة أخرى");
}
QString noInternetConnection() {
    return pick(u"No internet connection", u"لا يوجد اتصال بالإنترنت");
}
QString supportRequestFailed() {
    return pick(u"Failed to send support request", u"فشل إرسال طلب الدعم");
}
}  // namespace api_texts

ApiExceptionMessage refusedAnswer(const ApiResponse& response, const QString& fallback) {
    return ApiExceptionMessage(responseMessage(response).value_or(
        fallback.isEmpty() ? api_texts::somethingErrorTryAgain() : fallback));
}
