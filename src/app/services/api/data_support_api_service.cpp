/*
 * Builds a multipart form from an optional note and a file, posts it through the shared client and
 * throws on any status but 200.
 */
#include "app/services/api/data_support_api_service.h"

#include <QFileInfo>

#include "app/core/i18n/locale_settings.h"
#include "app/data/api/exceptions.h"

DataSupportApiService::DataSupportApiService(std::shared_ptr<DioClient> client)
    : client_(std::move(client)) {}

QCoro::Task<> DataSupportApiService::submitSupportRequest(QString filePath, QString notes,
                                                          ProgressCallback onProgress) {
    MultipartForm form;
    const QString trimmed = notes.trimmed();
    // A note of blanks only trims to empty and gets no part, so the form then holds the file
    // alone.
    if (!trimmed.isEmpty()) form.push_back(MultipartText{QStringLiteral("notes"), trimmed});
    form.push_back(MultipartFile{QStringLiteral("file"), filePath, QFileInfo(filePath).fileName()});

    const ApiResponse response = co_await client_->postMultipart(form, std::move(onProgress));
    if (response.statusCode != 200) {
        throw refusedAnswer(response, t.supportRequestFailed);
    }
}
