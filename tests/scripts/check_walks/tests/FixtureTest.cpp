// The test the fixture's table names; never built.
TEST(FixtureTest, DeletesWhatTheWalkWalks) {}
