console.log("BENCH start");
