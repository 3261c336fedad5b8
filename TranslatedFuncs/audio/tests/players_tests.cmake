# The sound player, the sequence players and the compressed sequence reader.
vexo_add_test(audio_players_test LABEL gamelib
  SOURCES
    players_fixture.cpp
    sound_player_test.cpp
    cseq_reader_test.cpp
    seq_player_test.cpp
    cseq_player_test.cpp
  LIBS audio_test_support game testkit)
