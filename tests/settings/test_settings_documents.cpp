// The video-filter settings documents and the FLV encoder document.
#include <gtest/gtest.h>

#include <string>

#include "SettingsTestSupport.h"
#include "base/PSObjectContainer.h"
#include "settings/ZUVOVideoFilterSettingsDocs.h"
#include "settings/ZUVOx2FLVEncoderDoc.h"

// Each row saves a temporary object, so the expected text holds the constructor's values.
// Attributes come in byte order of their names, capitals before small letters: bSecondPass stands
// before bstrTempPath. Empty text is still written as an attribute.
TEST(VideoFilterDocuments, NewDocuments)
{
    const struct {
        std::string text;
        const char* expected;
    } cases[] = {
        {SaveText(ZUVOVideoEnhancerSettingsDoc()),
         "<ZUVOVideoEnhancerSettingsDoc bMakeAutoColorBalance=\"true\" dwEnhancementStrength=\"100\" />"},
        {SaveText(ZUVOVideoRotatorSettingsDoc()), "<ZUVOVideoRotatorSettingsDoc eFillMode=\"0\" eRotationMode=\"0\" />"},
        {SaveText(ZUVOVideo3DSettingsDoc()),
         "<ZUVOVideo3DSettingsDoc bDrawMotion=\"false\" bFlip=\"false\" eMode3D=\"8\" nBrightness=\"0\""
         " nDepthEffect=\"0\" nFeatureCount=\"32\" nFrameOffset=\"1\" />"},
        {SaveText(ZUVOVideoStabilisationSettingsDoc()),
         "<ZUVOVideoStabilisationSettingsDoc bDrawMotion=\"false\" bFastMode=\"true\" bPreview=\"false\""
         " bResize=\"true\" bSecondPass=\"false\" bstrTempPath=\"\" eStabMode=\"0\" eStabStrength=\"1\""
         " nFeatureCount=\"64\" />"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, c.text);
}

// Loading does not fall back on the constructor's values. A new document has nFeatureCount 64 and
// bResize true, yet an element without attributes gives 0 and false.
TEST(VideoFilterDocuments, MissingAttributesReadAsEmpty)
{
    RegisterZUVOVideoStabilisationSettingsDoc();
    auto doc = LoadText<ZUVOVideoStabilisationSettingsDoc>("<ZUVOVideoStabilisationSettingsDoc />");
    ASSERT_TRUE(doc);
    EXPECT_EQ(0, doc->nFeatureCount);
    EXPECT_FALSE(doc->bResize);
    EXPECT_FALSE(doc->bFastMode);
    // The pair shows the difference directly: eStabStrength is 1 in a new object and 0 in the
    // loaded one.
    EXPECT_EQ(1, ZUVOVideoStabilisationSettingsDoc().eStabStrength);
    EXPECT_EQ(0, doc->eStabStrength);
    EXPECT_TRUE(doc->bstrTempPath.empty());
}

TEST(VideoFilterDocuments, RoundTripInsideAnObjectContainer)
{
    RegisterZUVOVideo3DSettingsDoc();
    RegisterZUVOVideoStabilisationSettingsDoc();
    ZUVOVideoStabilisationSettingsDoc stab;
    // The accented letters and backslashes check that a wide string survives the trip to XML text
    // and back.
    stab.bstrTempPath = L"C:\\Temp\\\u00e9t\u00e9";
    stab.eStabMode = 2;
    CTQBPSObjectContainer container;
    ASSERT_EQ(S_OK, container.SetObject(&stab));
    const std::string text = SaveText(container);
    // The container writes the class name of the held object beside its data, and the cast below
    // checks that loading recreated an object of that class.
    EXPECT_NE(std::string::npos, text.find("AATypeName=\"ZUVOVideoStabilisationSettingsDoc\"")) << text;
    auto loaded = LoadText<CTQBPSObjectContainer>(text);
    ASSERT_TRUE(loaded);
    auto* back = dynamic_cast<ZUVOVideoStabilisationSettingsDoc*>(loaded->GetObject());
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(stab.bstrTempPath, back->bstrTempPath);
    EXPECT_EQ(2, back->eStabMode);

    ZUVOVideo3DSettingsDoc doc3d;
    // The values compared below are all non-zero defaults. Since a missing attribute reads as 0,
    // they can only match if they were really written and read.
    auto copy = LoadText<ZUVOVideo3DSettingsDoc>(SaveText(doc3d));
    ASSERT_TRUE(copy);
    EXPECT_EQ(8, copy->eMode3D);
    EXPECT_EQ(1, copy->nFrameOffset);
    EXPECT_EQ(32, copy->nFeatureCount);
}

// Members left unset, such as iVBVMaxBitrate and sTempFileName, must still appear, as 0 and as
// empty text.
TEST(FLVEncoderDocument, SinglePassDocument)
{
    ZUVOx2FLVEncoderDoc doc;
    doc.iMinGOPInterval = 5;
    doc.iMaxGOPInterval = 50;
    doc.dBitrateVariance = 0.75;
    doc.iQuality = 85;
    doc.iBitrate = 700;
    doc.sEncodingMode = "onepass_abr";
    doc.sMotionEstimationMethod = "normal";
    EXPECT_EQ("<ZUVOx2FLVEncoderDoc dBitrateVariance=\"0.75\" iBitrate=\"700\" iMaxGOPInterval=\"50\""
              " iMinGOPInterval=\"5\" iQuality=\"85\" iVBVMaxBitrate=\"0\" iVBVMinBitrate=\"0\""
              " sEncodingMode=\"onepass_abr\" sMotionEstimationMethod=\"normal\" sTempFileName=\"\" />",
              SaveText(doc));
}

TEST(FLVEncoderDocument, ReadBack)
{
    ZUVOx2FLVEncoderDoc::ClassPropertyMap();
    ZUVOx2FLVEncoderDoc doc;
    doc.sTempFileName = L"C:\\\u30c6\u30b9\u30c8\\pass.log";
    doc.sEncodingMode = "twopass_abr_second_pass";
    doc.iQuality = 85;
    const std::string text = SaveText(doc);
    // Text is stored as UTF-8: each of the three characters takes three bytes, U+30C6 becoming E3
    // 83 86, and backslashes are written unescaped.
    EXPECT_NE(std::string::npos, text.find("sTempFileName=\"C:\\\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88\\pass.log\""));
    auto loaded = LoadText<ZUVOx2FLVEncoderDoc>(text);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(doc.sTempFileName, loaded->sTempFileName);
    EXPECT_EQ("twopass_abr_second_pass", loaded->sEncodingMode);
    EXPECT_EQ(85, loaded->iQuality);

    // One attribute is enough to load a document; iBitrate takes its 300 and the absent iQuality
    // reads as 0.
    auto partial = LoadText<ZUVOx2FLVEncoderDoc>("<ZUVOx2FLVEncoderDoc iBitrate=\"300\" />");
    ASSERT_TRUE(partial);
    EXPECT_EQ(0, partial->iQuality);
    EXPECT_EQ(300, partial->iBitrate);
}
