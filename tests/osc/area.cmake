zev_test_area(LAYER shell LINK static CHECKS tsan)
