// The video and audio codec choosers: the active codec, finding, creating and selecting codecs
// by class or display name, stored documents, the containers' codec visibility and the lock.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CodecTestSupport.h"
#include "settings/audio/FennorBECmAudioCodecSettings.h"
#include "settings/audio/FennorBECmAudioSettings.h"
#include "settings/video/FennorBECmVideoCodecSettings.h"
#include "settings/video/FennorBECmVideoSettings.h"
#include "settings/video/ZUVOx2PropertyAVCProfile.h"

namespace {

// Three codec classes of each chooser and the display name of the first.
template <class Chooser>
struct ChooserTraits;

// The first codec and kFirstDisplayName must name the same class, because tests create it by class
// name and then look it up by display name. The three classes must differ, since the tests count
// one object for each.
template <>
struct ChooserTraits<CFennorBECmVideoSettings> {
    static constexpr const char* kCodecs[3] = {"CFennorBECmVideoSettingMPEG2", "ZUVOx2PropertyAVCProfile",
                                               "CFennorBECmVideoSettingZUVO"};
    static constexpr const char* kFirstDisplayName = "MPEG2 Video encoder";
};

// The same pairing holds here: "AAC encoder" is the display name of the class at index 0.
template <>
struct ChooserTraits<CFennorBECmAudioSettings> {
    static constexpr const char* kCodecs[3] = {"CFennorBECmAudioSettingsAACEncoder",
                                               "CFennorBECmAudioSettingsLameEncoder", "CFennorBECmAudioSettingsFLAC"};
    static constexpr const char* kFirstDisplayName = "AAC encoder";
};

// The tests are written once against the interface both choosers share, with the codec names taken
// from the traits. A behaviour that differs between the choosers belongs in the plain tests
// further down.
template <class Chooser>
class CodecChoice : public ::testing::Test {
protected:
    // Each chooser type forms a suite of its own, so this runs once for each of them.
    static void SetUpTestSuite() { RegisterCodecClasses(); }
    using Traits = ChooserTraits<Chooser>;

    // Null becomes an empty string, so a missing codec shows up as a failed comparison instead of
    // a crash. Returning std::string also makes comparisons with the literal names compare text,
    // not addresses.
    static std::string ClassOf(CPSDOM* object) { return object ? object->GetObjectClassName() : std::string(); }
};

using Choosers = ::testing::Types<CFennorBECmVideoSettings, CFennorBECmAudioSettings>;
// Each TYPED_TEST below is run for both chooser types.
TYPED_TEST_SUITE(CodecChoice, Choosers);

TYPED_TEST(CodecChoice, NewChooserHasNoActiveCodec)
{
    TypeParam chooser;
    EXPECT_EQ(PSObjectKind::CodecChooser, chooser.GetObjectKind());
    // The chooser is its own static list and its own dependencies object, so both getters must
    // return the chooser itself. The cast picks the list base, whose address may differ from that
    // of the whole object.
    EXPECT_EQ(static_cast<CPSStaticListBase*>(&chooser), chooser.GetStaticList());
    EXPECT_EQ(nullptr, chooser.GetPropertiesVector());
    EXPECT_EQ(&chooser, chooser.GetDependencies());
    EXPECT_EQ(0u, chooser.Count());
    // -1 stands for no choice. With an empty vector, Item(0) is already out of range and gives
    // null.
    EXPECT_EQ(-1, chooser.GetChoice());
    EXPECT_EQ(-1, chooser.GetDefaultChoice());
    EXPECT_EQ(nullptr, chooser.Item(0));
    EXPECT_EQ(nullptr, chooser.GetActiveCodec());
    EXPECT_FALSE(chooser.bDirectStream.value);
    EXPECT_EQ(25880u, chooser.bDirectStream.dwNameSID);
    EXPECT_EQ(25881u, chooser.bDirectStream.dwDescrSID);
}

TYPED_TEST(CodecChoice, SelectItemCreatesAndChoosesOnce)
{
    TypeParam chooser;
    const char* first = TestFixture::Traits::kCodecs[0];
    // Selecting by class name creates the missing codec, appends it and makes it active.
    EXPECT_EQ(S_OK, chooser.SelectItem(first, 0, PSMatchMode::ClassName));
    EXPECT_EQ(1u, chooser.Count());
    EXPECT_EQ(0, chooser.GetChoice());
    EXPECT_EQ(first, TestFixture::ClassOf(chooser.GetActiveCodec()));
    CPSDOM* created = chooser.GetActiveCodec();

    // The second selection has to reuse the object. Comparing the pointer with the saved one also
    // rules out that it was replaced by a new codec at the same index.
    EXPECT_EQ(S_OK, chooser.SelectItem(first, 0, PSMatchMode::ClassName));
    EXPECT_EQ(1u, chooser.Count());
    EXPECT_EQ(created, chooser.GetActiveCodec());

    const char* second = TestFixture::Traits::kCodecs[1];
    EXPECT_EQ(S_OK, chooser.SelectItem(second, 0, PSMatchMode::ClassName));
    EXPECT_EQ(2u, chooser.Count());
    EXPECT_EQ(1, chooser.GetChoice());
    EXPECT_EQ(second, TestFixture::ClassOf(chooser.Item(static_cast<unsigned long>(chooser.GetChoice()))));
    // The display name matches the codec already held at index 0, so the choice goes back from 1
    // to 0 without a third object.
    EXPECT_EQ(S_OK, chooser.SelectItem(TestFixture::Traits::kFirstDisplayName, 0, PSMatchMode::DisplayName));
    EXPECT_EQ(created, chooser.GetActiveCodec());
}

TYPED_TEST(CodecChoice, FindItemCreatesWithoutChoosing)
{
    TypeParam chooser;
    const char* first = TestFixture::Traits::kCodecs[0];
    // A lookup by class name adds the missing codec but leaves the choice at -1, unlike
    // SelectItem, so the chooser can hold codecs while none is active.
    CPSDOM* found = chooser.FindItem(first, 0, PSMatchMode::ClassName);
    ASSERT_NE(nullptr, found);
    EXPECT_EQ(first, found->GetObjectClassName());
    EXPECT_EQ(found, chooser.FindItem(first, 0, PSMatchMode::ClassName));
    EXPECT_EQ(1u, chooser.Count());
    EXPECT_EQ(-1, chooser.GetChoice());
    EXPECT_EQ(nullptr, chooser.GetActiveCodec());

    // By display name: found, or nothing; never created.
    EXPECT_EQ(found, chooser.FindItem(TestFixture::Traits::kFirstDisplayName, 0, PSMatchMode::DisplayName));
    // The index counts matches from 0, so 1 asks for a second codec of that name, and one is held.
    EXPECT_EQ(nullptr, chooser.FindItem(TestFixture::Traits::kFirstDisplayName, 1, PSMatchMode::DisplayName));
    EXPECT_EQ(nullptr, chooser.FindItem("No such encoder", 0, PSMatchMode::DisplayName));
    EXPECT_EQ(1u, chooser.Count());

    // The n-th match by class.
    CPSDOM* extra = CreateObjectByClassName(first);
    // The chooser keeps the object after a successful AddItem, so the test does not delete it. A
    // second codec of the same class is accepted; what is refused below is the same pointer twice.
    ASSERT_EQ(S_OK, chooser.AddItem(extra));
    EXPECT_EQ(extra, chooser.FindItem(first, 1, PSMatchMode::ClassName));
    EXPECT_EQ(E_INVALIDARG, chooser.AddItem(extra));
    EXPECT_EQ(E_POINTER, chooser.AddItem(nullptr));
    EXPECT_EQ(2u, chooser.Count());
}

TYPED_TEST(CodecChoice, UnknownNamesCreateNothing)
{
    TypeParam chooser;
    ASSERT_EQ(S_OK, chooser.SelectItem(TestFixture::Traits::kCodecs[0], 0, PSMatchMode::ClassName));
    EXPECT_EQ(nullptr, chooser.FindItem("CNoSuchCodec", 0, PSMatchMode::ClassName));
    EXPECT_EQ(nullptr, chooser.FindItem(nullptr, 0, PSMatchMode::ClassName));
    // E_OUTOFMEMORY reports here that no object could be created for the name, not that memory ran
    // out.
    EXPECT_EQ(E_OUTOFMEMORY, chooser.SelectItem("CNoSuchCodec", 0, PSMatchMode::ClassName));
    // A display name that no object has is taken as a class name, which nobody registered.
    EXPECT_EQ(E_OUTOFMEMORY, chooser.SelectItem("No such encoder", 0, PSMatchMode::DisplayName));
    // A null name is accepted as a request that does nothing, so the codec selected at the start
    // stays active.
    EXPECT_EQ(S_OK, chooser.SelectItem(nullptr, 0, PSMatchMode::ClassName));
    EXPECT_EQ(1u, chooser.Count());
    EXPECT_EQ(0, chooser.GetChoice());
}

TYPED_TEST(CodecChoice, ChoiceAndDefaultKeepToTheVector)
{
    TypeParam chooser;
    // Creating by lookup puts the three codecs at indices 0 to 2 in the order of the traits, with
    // no choice made yet.
    for (const char* codec : TestFixture::Traits::kCodecs)
        ASSERT_NE(nullptr, chooser.FindItem(codec, 0, PSMatchMode::ClassName));
    EXPECT_EQ(E_NOTIMPL, chooser.SetDefaultChoice(0));
    EXPECT_EQ(-1, chooser.GetDefaultChoice());
    EXPECT_EQ(S_OK, chooser.SetChoice(2));
    EXPECT_EQ(E_INVALIDARG, chooser.SetChoice(3));
    // The argument is unsigned, so -1 turns into the largest unsigned long and is refused like
    // other indices past the end. SetChoice therefore cannot be used to clear the choice.
    EXPECT_EQ(E_INVALIDARG, chooser.SetChoice(static_cast<unsigned long>(-1)));
    EXPECT_EQ(2, chooser.GetChoice());
    EXPECT_EQ(TestFixture::Traits::kCodecs[2], TestFixture::ClassOf(chooser.GetActiveCodec()));

    EXPECT_EQ(E_INVALIDARG, chooser.RemoveItem(3));
    // Removing the last codec must leave the other two in place and in order, since a choice
    // refers to a codec by its index.
    EXPECT_EQ(S_OK, chooser.RemoveItem(2));
    EXPECT_EQ(2u, chooser.Count());
    EXPECT_EQ(TestFixture::Traits::kCodecs[0], TestFixture::ClassOf(chooser.Item(0)));
    EXPECT_EQ(TestFixture::Traits::kCodecs[1], TestFixture::ClassOf(chooser.Item(1)));
    EXPECT_EQ(S_OK, chooser.RemoveAll());
    EXPECT_EQ(0u, chooser.Count());
}

TYPED_TEST(CodecChoice, DocumentKeepsTheCodecsAndTheChoice)
{
    TypeParam chooser;
    // Each selection moves the choice to the newly added codec, so after the loop index 2 is
    // active. That is the value the saved text must contain.
    for (const char* codec : TestFixture::Traits::kCodecs)
        ASSERT_EQ(S_OK, chooser.SelectItem(codec, 0, PSMatchMode::ClassName));
    chooser.bDirectStream.value = true;
    const std::string text = SaveText(chooser);
    for (int i = 0; i < 3; ++i) {
        char entry[96];
        // An element name is "v", the index in four digits and the class name with nothing
        // between, as in "<v0000CFennorBECmAudioSettingsAACEncoder ". The trailing space makes
        // sure that the class name ends there.
        snprintf(entry, sizeof(entry), "<v%04d%s ", i, TestFixture::Traits::kCodecs[i]);
        EXPECT_NE(std::string::npos, text.find(entry)) << entry;
    }
    EXPECT_NE(std::string::npos, text.find("m_lChoice=\"2\""));

    auto loaded = LoadText<TypeParam>(text);
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(3u, loaded->Count());
    EXPECT_EQ(2, loaded->GetChoice());
    EXPECT_EQ(TestFixture::Traits::kCodecs[2], TestFixture::ClassOf(loaded->GetActiveCodec()));
    EXPECT_TRUE(loaded->bDirectStream.value);
    // Saving the loaded chooser must give the identical text, which also covers members that are
    // not compared one by one.
    EXPECT_EQ(text, SaveText(*loaded));

    // A stored default choice inside the vector is reported as stored.
    std::string withDefault = text;
    const std::string noDefault = "m_lDefChoice=\"-1\"";
    // SetDefaultChoice is not implemented, so the test edits the saved text to obtain a chooser
    // with a default choice.
    withDefault.replace(withDefault.find(noDefault), noDefault.size(), "m_lDefChoice=\"1\"");
    auto defaulted = LoadText<TypeParam>(withDefault);
    ASSERT_NE(nullptr, defaulted);
    EXPECT_EQ(1, defaulted->GetDefaultChoice());

    CPSDOM* raw = nullptr;
    ASSERT_EQ(S_OK, CloneObject(&raw, loaded.get()));
    // CloneObject hands over a raw pointer that the caller must free. It is wrapped before the
    // cast, so a failed check on the type does not leak the clone.
    std::unique_ptr<CPSDOM> clone(raw);
    auto* typed = dynamic_cast<TypeParam*>(clone.get());
    ASSERT_NE(nullptr, typed);
    // The clone has to hold codec objects of its own; a shared pointer would let a change to one
    // chooser reach the other.
    EXPECT_NE(loaded->GetActiveCodec(), typed->GetActiveCodec());
    EXPECT_EQ(TestFixture::Traits::kCodecs[2], TestFixture::ClassOf(typed->GetActiveCodec()));
}

TYPED_TEST(CodecChoice, StoredChoicesOutsideTheVectorNameNoCodec)
{
    TypeParam chooser;
    // With one codec held, 0 is the sole valid index.
    ASSERT_EQ(S_OK, chooser.SelectItem(TestFixture::Traits::kCodecs[0], 0, PSMatchMode::ClassName));
    const std::string text = SaveText(chooser);
    // The values cover an index past the end, a negative one other than -1, and the largest 32-bit
    // signed number, where adding one before the range check would overflow.
    for (const char* stored : {"7", "-5", "2147483647"}) {
        std::string changed = text;
        // Searching for both attributes at once relies on their being saved side by side in this
        // order. The assertion below reports it if that changes.
        const std::string from = "m_lChoice=\"0\" m_lDefChoice=\"-1\"";
        const size_t at = changed.find(from);
        ASSERT_NE(std::string::npos, at);
        changed.replace(at, from.size(), std::string("m_lChoice=\"") + stored + "\" m_lDefChoice=\"" + stored + "\"");
        auto loaded = LoadText<TypeParam>(changed);
        ASSERT_NE(nullptr, loaded);
        // Both indices are read back as -1 instead of being clamped to a held codec, while the
        // codec itself is kept.
        EXPECT_EQ(-1, loaded->GetChoice()) << stored;
        EXPECT_EQ(-1, loaded->GetDefaultChoice()) << stored;
        EXPECT_EQ(nullptr, loaded->GetActiveCodec()) << stored;
        EXPECT_EQ(1u, loaded->Count());
    }
}

// Every face operation holds the chooser's lock: concurrent lookups that create make one codec.
TYPED_TEST(CodecChoice, ConcurrentCreatingLookupsMakeOneCodec)
{
    TypeParam chooser;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop goes on changing t. The chooser
        // is captured by reference and outlives the threads, which are joined before it goes out
        // of scope.
        threads.emplace_back([&chooser, t] {
            for (int i = 0; i < 200; ++i) {
                // The offset spreads the threads over the three classes, yet threads 0 and 3 ask
                // for the same one in each round. At i = 0 both take codec 0, so they compete to
                // create it.
                const char* codec = ChooserTraits<TypeParam>::kCodecs[(t + i) % 3];
                if (i % 2)
                    chooser.FindItem(codec, 0, PSMatchMode::ClassName);
                else
                    chooser.SelectItem(codec, 0, PSMatchMode::ClassName);
                chooser.GetActiveCodec();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // If looking up and creating were not one locked step, two threads could both miss a codec and
    // both add it, giving a count above 3.
    EXPECT_EQ(3u, chooser.Count());
}

// ---- video chooser

TEST(VideoCodecChoice, SwitchesAreOffAndShareTheirStringIds)
{
    CFennorBECmVideoSettings chooser;
    EXPECT_FALSE(chooser.bAnalysisPass.value);
    EXPECT_FALSE(chooser.bAnalysisPass.defValue);
    EXPECT_EQ(25880u, chooser.bAnalysisPass.dwNameSID);
    EXPECT_EQ(25881u, chooser.bAnalysisPass.dwDescrSID);
    EXPECT_EQ("Analysis Pass", chooser.bAnalysisPass.sName);
    CountingHandler handler;
    chooser.SetOnChangeHandler(&handler);
    // The video chooser accepts the notification without an active codec and passes itself to the
    // handler as the changed object.
    EXPECT_EQ(S_OK, chooser.NotifyChanged());
    EXPECT_EQ(&chooser, handler.last);
}

TEST(VideoCodecChoice, ShowingByNameChangesTheCodecsOfThatClass)
{
    // This is a plain TEST without the fixture, so it has to register the classes itself before
    // the chooser can create codecs.
    RegisterCodecClasses();
    CFennorBECmVideoSettings chooser;
    CPSDOM* wmv = chooser.FindItem("CFennorBECmVideoSettingWMV", 0, PSMatchMode::ClassName);
    CPSDOM* flv = chooser.FindItem("CFennorBECmVideoSettingFLV", 0, PSMatchMode::ClassName);
    ASSERT_NE(nullptr, wmv);
    ASSERT_NE(nullptr, flv);
    // The codecs are matched by class name here and by display name below, so both ways of
    // matching are covered.
    EXPECT_EQ(S_OK, chooser.SetVisibleByName("CFennorBECmVideoSettingWMV", true, PSMatchMode::ClassName));
    EXPECT_EQ(S_OK, wmv->GetCommonPropertyInfo()->IsVisible());
    EXPECT_EQ(S_OK, chooser.SetChangeableByName("FLV Compressor", false, PSMatchMode::DisplayName));
    EXPECT_EQ(S_FALSE, flv->GetCommonPropertyInfo()->IsChangeable());
    EXPECT_EQ(E_POINTER, chooser.SetVisibleByName(nullptr, true, PSMatchMode::ClassName));
}

// ---- audio chooser

TEST(AudioCodecChoice, ContainerDecidesWhichCodecsAreShown)
{
    RegisterCodecClasses();
    // The seven codecs that follow the container, in the rule's column order, and three that do not.
    const char* kFollowing[] = {
        "CFennorBECmAudioSettingsLameEncoder", "CFennorBECmAudioSettingsAMREncoder",
        "CFennorBECmAudioSettingsOGGEncoder",  "CFennorBECmAudioSettingsAACEncoder",
        "CFennorBECmAudioSettingsG726Encoder", "CFennorBECmAudioSettingsWMAEncoder",
        "CFennorBECmAudioSettingsIMAADPCMEncoder",
    };
    const char* kUntouched[] = {"CFennorBECmAudioSettingsMpegLayer2Encoder", "CFennorBECmAudioSettingsPCMEncoder",
                                "CFennorBECmAudioSettingsFLAC"};
    struct Case {
        long container;
        const char* shown;  // one letter per codec above: 1 shown, 0 hidden
        HRESULT result;
        long choice;        // the MP3 codec (0) is active before; a container that hides it
                            // moves the choice to the first shown codec
    };
    // A row reads by column: container 5 has "0101000", which shows AMR (1) and AAC (3). MP3 is
    // hidden, so the choice moves from 0 to 1. A container the rule does not know gives
    // E_INVALIDARG, yet the seven codecs are still shown and the choice stays.
    const Case kCases[] = {
        {0, "1111111", S_OK, 0},           {1, "0000010", S_OK, 5},           {4, "1111110", S_OK, 0},
        {5, "0101000", S_OK, 1},           {7, "0001000", S_OK, 3},           {8, "0000101", S_OK, 4},
        {9, "1111111", S_OK, 0},           {2, "1111111", E_INVALIDARG, 0},   {3, "1111111", E_INVALIDARG, 0},
        {6, "1111111", E_INVALIDARG, 0},   {10, "1111111", E_INVALIDARG, 0},  {16, "1111111", E_INVALIDARG, 0},
        {100, "1111111", E_INVALIDARG, 0}, {106, "1111111", E_INVALIDARG, 0}, {-1, "1111111", E_INVALIDARG, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.container);
        // A new chooser for each row keeps visibility and choice from one container out of the
        // next.
        CFennorBECmAudioSettings chooser;
        // Lookups append in order, so a codec's index equals its column in the table. This is what
        // lets the expected choice be written as a column number.
        for (const char* codec : kFollowing)
            ASSERT_NE(nullptr, chooser.FindItem(codec, 0, PSMatchMode::ClassName));
        for (const char* codec : kUntouched)
            ASSERT_NE(nullptr, chooser.FindItem(codec, 0, PSMatchMode::ClassName));
        // Two objects of one class change alike.
        ASSERT_EQ(S_OK, chooser.AddItem(CreateObjectByClassName("CFennorBECmAudioSettingsAACEncoder")));
        ASSERT_EQ(S_OK, chooser.SetChoice(0));

        EXPECT_EQ(c.result, chooser.EnableEncodersForContainer(c.container));
        for (unsigned long item = 0; item < chooser.Count(); ++item) {
            CPSDOM* codec = chooser.Item(item);
            const std::string name = codec->GetObjectClassName();
            for (size_t i = 0; i < 7; ++i) {
                // Matching by class name applies column 3 to both AAC objects, at index 3 and at
                // index 10.
                if (name == kFollowing[i]) {
                    EXPECT_EQ(c.shown[i] == '1' ? S_OK : S_FALSE, codec->GetCommonPropertyInfo()->IsVisible())
                        << name << " at " << item;
                }
            }
        }
        for (const char* codec : kUntouched)
            EXPECT_EQ(S_FALSE, chooser.FindItem(codec, 0, PSMatchMode::ClassName)->GetCommonPropertyInfo()->IsVisible())
                << codec;
        // The choice is a vector index, and the count shows that hiding a codec does not remove
        // it, so the indices stay valid.
        EXPECT_EQ(c.choice, chooser.GetChoice());
        EXPECT_EQ(11u, chooser.Count());
    }

    // A shown active codec stays active, also when it is not the first shown one; a codec the
    // container hides stays active only when no codec is shown at all.
    CFennorBECmAudioSettings kept;
    // This order gives MP3 index 0, AAC index 1 and PCM index 2, which the choices below rely on.
    ASSERT_NE(nullptr, kept.FindItem("CFennorBECmAudioSettingsLameEncoder", 0, PSMatchMode::ClassName));
    ASSERT_NE(nullptr, kept.FindItem("CFennorBECmAudioSettingsAACEncoder", 0, PSMatchMode::ClassName));
    ASSERT_NE(nullptr, kept.FindItem("CFennorBECmAudioSettingsPCMEncoder", 0, PSMatchMode::ClassName));
    ASSERT_EQ(S_OK, kept.SetChoice(1));
    // Container 0 shows both MP3 and AAC. The choice must stay on AAC at 1 and not jump to MP3,
    // the first shown codec.
    EXPECT_EQ(S_OK, kept.EnableEncodersForContainer(0));
    EXPECT_EQ(1, kept.GetChoice());
    ASSERT_EQ(S_OK, kept.SetChoice(2));  // PCM: never hidden by a container
    EXPECT_EQ(S_OK, kept.EnableEncodersForContainer(1));
    EXPECT_EQ(2, kept.GetChoice());
    ASSERT_EQ(S_OK, kept.SetChoice(0));
    // Container 1 shows just WMA, which this chooser does not hold. There is no shown codec to
    // move to, so the hidden MP3 codec stays active.
    EXPECT_EQ(S_OK, kept.EnableEncodersForContainer(1));  // nothing shown under WMV
    EXPECT_EQ(0, kept.GetChoice());

    // Codecs that are not held are not created.
    CFennorBECmAudioSettings empty;
    EXPECT_EQ(S_OK, empty.EnableEncodersForContainer(5));
    EXPECT_EQ(0u, empty.Count());
}

TEST(AudioCodecChoice, ChangeNotificationAppliesThePresentChoiceAgain)
{
    RegisterCodecClasses();
    CFennorBECmAudioSettings chooser;
    // Without a codec the present choice is -1, which is not a valid index to apply again. The
    // video chooser, in contrast, returns S_OK in that state.
    EXPECT_EQ(E_INVALIDARG, chooser.NotifyChanged());
    ASSERT_EQ(S_OK, chooser.SelectItem("CFennorBECmAudioSettingsPCMEncoder", 0, PSMatchMode::ClassName));
    EXPECT_EQ(S_OK, chooser.NotifyChanged());
    EXPECT_EQ(0, chooser.GetChoice());
}

TEST(AudioCodecChoice, VolumeLevelIsAPercentUpToFiveHundred)
{
    CFennorBECmAudioSettings chooser;
    EXPECT_EQ(100, chooser.iVolumeLevel.value);
    // 501 is the first value past the upper limit, while both ends of the range, 0 and 500, are
    // accepted.
    EXPECT_EQ(E_INVALIDARG, SetNumberValue(chooser.iVolumeLevel, 501));
    EXPECT_EQ(S_OK, SetNumberValue(chooser.iVolumeLevel, 0));
    EXPECT_EQ(S_OK, SetNumberValue(chooser.iVolumeLevel, 500));
    EXPECT_EQ(S_OK, chooser.iVolumeLevel.IsVisible());
    EXPECT_EQ(S_OK, chooser.iVolumeLevel.IsChangeable());
}

}  // namespace
