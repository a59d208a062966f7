/*
 * Tests the device list that lets a user choose an entry, connect to it or scan again. params()
 * builds parameters whose callbacks write into connects and rescans; make() shows a widget with
 * them, and later setParams() calls play the part of a screen that redraws. The main rules are
 * that a choice lasts as long as the list stays equal, and that a callback may replace the
 * parameters while it runs.
 */
#include "app/core/widgets/available_devices.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/circular_progress.h"
#include "kit2_support.h"

namespace {

// Names and addresses all differ, so a recorded connect shows which tile it came from. The
// addresses are loopback ones.
const QList<DeviceEntry> kThree{{{"name", "Main"}, {"ip", "127.0.0.2"}},
                                {{"name", "Kitchen"}, {"ip", "127.0.0.3"}},
                                {{"name", "Bar"}, {"ip", "127.0.0.4"}}};

class Devices : public kit2::Kit2Test {
protected:
    AvailableDevices* make(QList<DeviceEntry> devices, bool scanning = false, bool rescan = true) {
        return put(new AvailableDevices(params(std::move(devices), scanning, rescan)));
    }
    AvailableDevicesParams params(QList<DeviceEntry> devices, bool scanning = false, bool rescan = true) {
        AvailableDevicesParams p;
        p.onConnect = [this](std::optional<QString> n, std::optional<QString> ip) { connects.push_back({n, ip}); };
        p.devices = std::move(devices);
        // Without rescan the callback stays an empty function, which the widget must accept.
        if (rescan) p.onRescan = [this] { ++rescans; };
        p.isScanning = scanning;
        return p;
    }
    void connectNow(AvailableDevices* d) { tap(d->connectButton()); }

    std::vector<std::pair<std::optional<QString>, std::optional<QString>>> connects;
    int rescans = 0;
};

TEST_F(Devices, ConnectNeedsAChosenDevice) {
    auto* d = make(kThree);
    // Connecting with nothing chosen shows the message and must not call back with empty values.
    connectNow(d);
    EXPECT_EQ(snackText(), "Please select a device to connect");
    EXPECT_TRUE(connects.empty());
    tap(d->tiles()[1]);
    connectNow(d);
    ASSERT_EQ(connects.size(), 1u);
    EXPECT_EQ(connects[0].first, "Kitchen");
    EXPECT_EQ(connects[0].second, "127.0.0.3");
    EXPECT_EQ(d->tiles()[1]->borderColor().rgb(), rgb(0xFFF6C29B));
    EXPECT_EQ(d->tiles()[0]->borderColor().rgb(), rgb(0xFFE7EAEC));
}

// A screen redraws while its connect or rescan runs and gives the list new
// parameters: the running call keeps what it holds to its end.
TEST_F(Devices, ACallThatGivesNewParametersRunsToItsEnd) {
    auto* d = make(kThree);
    std::vector<QString> heard;
    AvailableDevicesParams p = params(kThree);
    const QString said = QStringLiteral("held by the running call");
    p.onConnect = [this, d, said, &heard](std::optional<QString>, std::optional<QString> ip) {
        // Replaces the widget's stored callbacks, this one included, while it runs. The captures
        // are read afterwards, so a widget that ran its stored function directly would destroy
        // them under the call.
        d->setParams(params(kThree));
        heard.push_back(said + QStringLiteral(" ") + ip.value_or(QString()));
    };
    p.onRescan = [this, d, said, &heard] {
        d->setParams(params(kThree));
        heard.push_back(said);
    };
    d->setParams(p);
    tap(d->tiles()[2]);
    connectNow(d);
    // The connect callback left plain parameters behind, so the recording ones must be set again
    // before the rescan.
    d->setParams(p);
    tap(d->rescanButton());
    EXPECT_EQ(heard, (std::vector<QString>{said + QStringLiteral(" 127.0.0.4"), said}));
}

TEST_F(Devices, ADifferentListDropsTheChoiceAndTheSameKeepsIt) {
    auto* d = make(kThree);
    tap(d->tiles()[1]);
    // A newly built but equal list keeps the choice, so the comparison is by content.
    d->setParams(params(kThree));
    settle();
    connectNow(d);
    ASSERT_EQ(connects.size(), 1u);
    EXPECT_EQ(connects[0].first, "Kitchen");

    QList<DeviceEntry> rescanned = kThree;
    // The same three devices in another order count as a different list. A choice kept by position
    // would now connect to Bar instead of Kitchen.
    std::swap(rescanned[1], rescanned[2]);
    d->setParams(params(rescanned));
    settle();
    connectNow(d);
    EXPECT_EQ(connects.size(), 1u);
    EXPECT_EQ(snackText(), "Please select a device to connect");
}

TEST_F(Devices, AMissingKeyGivesNone) {
    auto* d = make({{{"name", "Only name"}}});
    tap(d->tiles()[0]);
    connectNow(d);
    ASSERT_EQ(connects.size(), 1u);
    EXPECT_EQ(connects[0].first, "Only name");
    // A missing key is handed over as no value, which the callback can tell from an empty address.
    EXPECT_EQ(connects[0].second, std::nullopt);
}

TEST_F(Devices, BodyShowsSpinnerListOrTitle) {
    // Scanning wins over the devices given with it: the spinner shows and no tiles exist.
    auto* d = make(kThree, true);
    EXPECT_TRUE(d->body()->findChild<CircularProgress*>());
    EXPECT_TRUE(d->tiles().isEmpty());
    d->setParams(params({}, false));
    settle();
    auto* empty = d->body()->findChild<QLabel*>("availableDevicesEmpty");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->text(), "Available Devices");
    EXPECT_TRUE(d->tiles().isEmpty());
    EXPECT_FALSE(d->body()->findChild<CircularProgress*>());
}

TEST_F(Devices, RescanRunsOnlyWhenGiven) {
    auto* d = make(kThree, false, false);
    // With no callback this tap must do nothing, so the final count of 1 comes from the second tap
    // alone.
    tap(d->rescanButton());
    d->setParams(params(kThree, false, true));
    settle();
    tap(d->rescanButton());
    EXPECT_EQ(rescans, 1);
}

TEST_F(Devices, ButtonSizesFollowTheLayout) {
    auto* d = make(kThree);
    EXPECT_EQ(d->connectButton()->size(), QSize(125, 48));
    EXPECT_EQ(d->rescanButton()->size(), QSize(125, 48));
    // The narrow layout lowers the buttons from 48 to 40. Only equal widths are checked there, not
    // a fixed number.
    resizeWindow({400, 800});
    EXPECT_EQ(d->connectButton()->height(), 40);
    EXPECT_EQ(d->rescanButton()->height(), 40);
    EXPECT_EQ(d->connectButton()->width(), d->rescanButton()->width());
}

}  // namespace
