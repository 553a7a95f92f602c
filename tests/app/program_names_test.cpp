// SPDX-License-Identifier: MIT
// The program names of the entry dialog, gathered folder by folder as PATH is read.
#include "dialogs/program_names.h"

#include <QSet>

#include <gtest/gtest.h>

#include <random>

namespace lanvik::dialogs {
namespace {

// Folders of a PATH as it may be: names in no order, some in several folders, some folders
// empty, one much larger than the rest.
std::vector<QStringList> Folders(int count, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<QStringList> folders(static_cast<size_t>(count));
  for (QStringList& names : folders) {
    const int n = static_cast<int>(random() % 6);
    for (int i = 0; i < n; ++i) names << QStringLiteral("p%1").arg(random() % 5000);
  }
  for (int i = 0; i < 3000; ++i) folders[static_cast<size_t>(count / 2)] << QString::number(i);
  return folders;
}

TEST(ProgramNames, OffersEveryNameOnceSortedAndMergesEachNameReadOnce) {
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    ProgramNames names;
    QSet<QString> read;
    qsizetype given = 0;
    for (const QStringList& folder : Folders(10000, seed)) {
      (void)names.Add(folder);
      given += folder.size();
      for (const QString& name : folder) read.insert(name);
      // At least half the names read are offered while the listing runs.
      ASSERT_GE(2 * names.offered().size(), read.size());
    }
    (void)names.Flush();
    QStringList all(read.begin(), read.end());
    all.sort();
    EXPECT_EQ(names.offered(), all);
    // Merging the whole list for each folder would pass over 10 000 times as many.
    EXPECT_LE(names.merged(), 3 * given);
  }
}

TEST(ProgramNames, TellsWhetherTheOfferedNamesChanged) {
  ProgramNames names;
  EXPECT_TRUE(names.Add({QStringLiteral("b"), QStringLiteral("a")}));
  EXPECT_FALSE(names.Add({QStringLiteral("c")})) << "waits: fewer than those offered";
  EXPECT_TRUE(names.Flush());
  EXPECT_EQ(names.offered(),
            (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
  EXPECT_FALSE(names.Add({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}))
      << "all offered already";
  EXPECT_FALSE(names.Flush()) << "nothing waits";
}

}  // namespace
}  // namespace lanvik::dialogs
