zev_test_area(LAYER shell LINK static CHECKS asan tsan)
